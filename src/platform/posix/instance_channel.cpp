#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/descriptor_path.h"

namespace orvanta::platform {

std::string instance_channel_name(std::string_view identifier) {
    const std::optional<std::filesystem::path> folder = private_runtime_folder();
    if (!folder) return {};
    // Only a folder the user owns and nobody else may enter: a socket in it is the user's.
    struct stat status {};
    if (::stat(folder->c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        return {};
    }
    return (*folder / (std::string(identifier) + ".handover")).string();
}

}  // namespace orvanta::platform
