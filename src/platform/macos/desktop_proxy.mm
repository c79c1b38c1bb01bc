#include "platform/platform.h"

namespace orvanta::platform {

// The engine follows the system's proxy settings itself on macOS.
std::optional<toolkit::DesktopProxy> desktop_proxy_settings() { return std::nullopt; }

}  // namespace orvanta::platform
