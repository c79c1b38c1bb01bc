#include "platform/platform.h"

namespace orvanta::platform {

// Toast notifications need the application's registered AppUserModelID and the WinRT
// notification API; until that is wired up, pages' notifications are not shown on Windows.
std::unique_ptr<DesktopNotifications> make_desktop_notifications(std::string_view, std::string_view) {
    return std::make_unique<NoDesktopNotifications>();
}

}  // namespace orvanta::platform
