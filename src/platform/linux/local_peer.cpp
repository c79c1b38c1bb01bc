/*
 * Reads the session's runtime folder from the environment and compares a local socket peer's user
 * with this process's.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/descriptor_path.h"

namespace orvanta::platform {

std::optional<std::filesystem::path> private_runtime_folder() {
    // The session's runtime folder: the user's alone, mode 0700, gone at log-out.
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    // An empty value fails here too, its first character being the terminator.
    if (folder == nullptr || folder[0] != '/') return std::nullopt;
    return std::filesystem::path(folder);
}

bool local_peer_is_same_user(std::intptr_t descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A failed call or a short answer counts as another user.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    // The kernel recorded the peer's uid when the connection was made.
    return credentials.uid == ::geteuid();
}

}  // namespace orvanta::platform
