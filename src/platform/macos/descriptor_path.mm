#include <fcntl.h>
#include <sys/param.h>

#include "platform/posix/descriptor_path.h"

namespace orvanta::platform {

std::optional<std::filesystem::path> descriptor_path(int fd) {
    // The system's record of what the descriptor refers to, not a name looked up again.
    char buffer[MAXPATHLEN] = {};
    if (::fcntl(fd, F_GETPATH, buffer) == -1 || buffer[0] != '/') return std::nullopt;
    return std::filesystem::path(buffer);
}

}  // namespace orvanta::platform
