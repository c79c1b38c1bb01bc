#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/descriptor_path.h"

namespace orvanta::platform {

std::optional<std::filesystem::path> private_runtime_folder() {
    // The per-user temporary folder the system makes for each user, mode 0700.
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] != '/') return std::nullopt;
    return std::filesystem::path(folder);
}

bool local_peer_is_same_user(std::intptr_t descriptor) {
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(static_cast<int>(descriptor), &user, &group) != 0) return false;
    return user == ::geteuid();
}

}  // namespace orvanta::platform
