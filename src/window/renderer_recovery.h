#pragma once
// When the process that renders the main window's pages ends abnormally (killed, out of
// memory, crashed), the window would stay blank. The shell reloads the page, but not in a
// loop: a page that brings its renderer down again at once is left as it is.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "toolkit/api.h"

namespace orvanta {

inline constexpr std::string_view RENDERER_ENDED_MESSAGE = "Sayfa islemi beklenmedik bicimde sona erdi: ";

// At most one reload in this long; an end within it of the last reload leaves the window.
inline constexpr std::chrono::seconds RENDERER_RELOAD_INTERVAL{10};

class RendererRecovery {
public:
    using Clock = std::chrono::steady_clock;
    // Whether an end of the renderer at now is answered with a reload; a yes counts as the
    // reload from then on.
    bool reload_now(Clock::time_point now);

private:
    std::optional<Clock::time_point> last_reload_;
};

// "killed (exit code 9)" and the like.
std::string describe_renderer_end(const toolkit::RendererEnded& ended);

// The renderer hook: one diagnostic line for each end, saying what the shell did about it,
// and the reload when the recovery allows one.
void handle_renderer_ended(RendererRecovery& recovery, Diagnostics& diagnostics, toolkit::WebView& view,
                           const toolkit::RendererEnded& ended, RendererRecovery::Clock::time_point now);

}  // namespace orvanta
