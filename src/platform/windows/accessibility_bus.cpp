#include "platform/platform.h"

namespace orvanta::platform {

// Qt hears from the system when an assistive technology starts (UI Automation on Windows,
// NSAccessibility on macOS) and the engine follows Qt there: nothing to watch.
std::unique_ptr<AccessibilityWatch> watch_accessibility(std::function<void(bool)>) {
    return std::make_unique<NoAccessibilityWatch>();
}

}  // namespace orvanta::platform
