#include <unistd.h>

#include <string>

#include "platform/posix/descriptor_path.h"

namespace orvanta::platform {

std::optional<std::filesystem::path> descriptor_path(int fd) {
    // The kernel's record of what the descriptor refers to, not a name looked up again.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    // A file deleted since it was opened is reported with a suffix; it is nowhere now.
    if (target.empty() || target.front() != '/' || target.ends_with(" (deleted)")) return std::nullopt;
    return std::filesystem::path(target);
}

}  // namespace orvanta::platform
