/*
 * Decides whether a renderer's end is answered with a reload, carries it out, and reports the
 * outcome. The handler describes the end first, then asks the rate limiter, and appends one of
 * three endings, so a single line tells the whole story.
 */
#include "window/renderer_recovery.h"

namespace orvanta {

bool RendererRecovery::reload_now(Clock::time_point now) {
    // The first end passes because no time is stored yet. A refusal leaves the stored time alone:
    // after a reload at 0 s, an end at 4 s is refused and one at 10 s is allowed.
    if (last_reload_ && now - *last_reload_ < RENDERER_RELOAD_INTERVAL) return false;
    last_reload_ = now;
    return true;
}

std::string describe_renderer_end(const toolkit::RendererEnded& ended) {
    std::string text;
    switch (ended.cause) {
        case toolkit::RendererEnded::Cause::Crashed:
            text = "crashed";
            break;
        case toolkit::RendererEnded::Cause::Killed:
            text = "killed";
            break;
        case toolkit::RendererEnded::Cause::Abnormal:
            text = "ended abnormally";
            break;
    }
    return text + " (exit code " + std::to_string(ended.exit_code) + ")";
}

void handle_renderer_ended(RendererRecovery& recovery, Diagnostics& diagnostics, toolkit::WebView& view,
                           const toolkit::RendererEnded& ended, RendererRecovery::Clock::time_point now) {
    std::string detail = describe_renderer_end(ended);
    if (!recovery.reload_now(now)) {
        detail += "; the page is left as it is, reloaded less than " +
                  std::to_string(RENDERER_RELOAD_INTERVAL.count()) + " s ago";
    } else if (const Status reloaded = view.reload(); !reloaded) {
        // reload_now has already stored the time, so a failed reload uses up the interval as well.
        detail += "; the page could not be reloaded: " + reloaded.error().description;
    } else {
        detail += "; the page is reloaded";
    }
    diagnostics.write_line(RENDERER_ENDED_MESSAGE, detail);
}

}  // namespace orvanta
