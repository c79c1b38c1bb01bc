#include "platform/platform.h"

namespace orvanta::platform {

// The UserNotifications framework needs a signed bundle and the user's authorisation; until
// that is wired up, pages' notifications are not shown on macOS.
std::unique_ptr<DesktopNotifications> make_desktop_notifications(std::string_view, std::string_view) {
    return std::make_unique<NoDesktopNotifications>();
}

}  // namespace orvanta::platform
