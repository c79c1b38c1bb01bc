#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "startup/handover.h"

namespace orvanta::platform {

void with_activation_token(std::string_view token, const std::function<void()>& activate) {
    static constexpr char NAME[] = "XDG_ACTIVATION_TOKEN";
    constexpr std::size_t NAME_LENGTH = sizeof(NAME) - 1;
    // setenv copies every value it is given and never frees one (a caller may still hold the
    // old one), so each new token would stay in memory for as long as the process runs.
    // putenv puts this one buffer itself in the environment instead; the buffer is out of the
    // environment whenever it is written.
    static char entry[NAME_LENGTH + 1 + startup::MAX_HANDOVER_BYTES + 1];
    ::unsetenv(NAME);
    if (!token.empty() && token.size() <= startup::MAX_HANDOVER_BYTES && token.find('\0') == std::string_view::npos) {
        std::memcpy(entry, NAME, NAME_LENGTH);
        entry[NAME_LENGTH] = '=';
        std::memcpy(entry + NAME_LENGTH + 1, token.data(), token.size());
        entry[NAME_LENGTH + 1 + token.size()] = '\0';
        ::putenv(entry);
    }
    activate();
    ::unsetenv(NAME);
}

}  // namespace orvanta::platform
