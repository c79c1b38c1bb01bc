#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace orvanta::platform {

std::string instance_channel_name(std::string_view identifier) {
    // A pipe named after the user as well: Qt opens it to the user alone (its access list
    // names the user's account only), and another user's shell has a pipe of its own.
    wchar_t name[257] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!GetUserNameW(name, &size) || size <= 1) return {};
    std::string user;
    for (DWORD i = 0; i + 1 < size; ++i) {
        const wchar_t c = name[i];
        // The pipe's name keeps to letters, digits and a few marks; anything else becomes "_".
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                           c == L'-' || c == L'.';
        user.push_back(plain ? static_cast<char>(c) : '_');
    }
    return std::string(identifier) + ".handover-" + user;
}

bool local_peer_is_same_user(std::intptr_t) {
    // The pipe's access list admits the user's account alone.
    return true;
}

}  // namespace orvanta::platform
