#include "platform/platform.h"

namespace orvanta::platform {

// The task bar button's progress (ITaskbarList3) needs the window's handle, which this
// layer does not see; until that is wired up, downloads show their progress in the window
// alone.
std::unique_ptr<LauncherProgress> make_launcher_progress(std::string_view) {
    return std::make_unique<NoLauncherProgress>();
}

}  // namespace orvanta::platform
