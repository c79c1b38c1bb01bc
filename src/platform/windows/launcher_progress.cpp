#include "platform/platform.h"

namespace orvanta::platform {
namespace {

// The task bar button's progress (ITaskbarList3) needs the window's handle, which this
// layer does not see; until that is wired up, downloads show their progress in the window
// alone.
class NoLauncherProgress final : public LauncherProgress {
public:
    void show(std::optional<double>) override {}
};

}  // namespace

std::unique_ptr<LauncherProgress> make_launcher_progress(std::string_view) {
    return std::make_unique<NoLauncherProgress>();
}

}  // namespace orvanta::platform
