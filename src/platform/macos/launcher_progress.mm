#include "platform/platform.h"

namespace orvanta::platform {

// The Dock tile's progress needs an NSDockTile content view; until that is wired up,
// downloads show their progress in the window alone.
std::unique_ptr<LauncherProgress> make_launcher_progress(std::string_view) {
    return std::make_unique<NoLauncherProgress>();
}

}  // namespace orvanta::platform
