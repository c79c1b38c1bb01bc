/*
 * Finds the next zoom level by scanning the ascending ZOOM_LEVELS from the end that lies behind
 * the step, and turns a level into a percent.
 */
#include "window/window_keys.h"

#include <cmath>

namespace orvanta::window {
namespace {

// Levels read back from the engine are not exact; a hair's breadth counts as the level.
constexpr double SAME_LEVEL = 0.005;

}  // namespace

double zoom_step(double factor, bool in) {
    if (in) {
        for (double level : ZOOM_LEVELS) {
            // A 1.1 read back as 1.0999 gives a bound of 1.1049, so 1.1 is skipped and 1.25
            // returned.
            if (level > factor + SAME_LEVEL) return level;
        }
        return ZOOM_LEVELS.back();
    }
    for (auto it = ZOOM_LEVELS.rbegin(); it != ZOOM_LEVELS.rend(); ++it) {
        if (*it < factor - SAME_LEVEL) return *it;
    }
    return ZOOM_LEVELS.front();
}

std::optional<double> zoom_after(WindowAction action, double factor) {
    switch (action) {
        case WindowAction::ZoomIn:
            return zoom_step(factor, true);
        case WindowAction::ZoomOut:
            return zoom_step(factor, false);
        case WindowAction::ZoomReset:
            return 1.0;
        default:
            return std::nullopt;
    }
}

// Rounds, since a cast alone would show 2.0 / 3 as 66 instead of 67.
int zoom_percent(double factor) { return static_cast<int>(std::lround(factor * 100)); }

}  // namespace orvanta::window
