/*
 * Takes the frame and menu bar off the available area, then caps the opening size by what is left
 * and the minimum by the opening size.
 */
#include "window/window_fit.h"

#include <algorithm>

namespace orvanta::window {

WindowFit fit_window(const WindowFitInput& input) {
    const int room_width = std::max(1, input.available.width - input.frame.width);
    const int room_height = std::max(1, input.available.height - input.frame.height - input.menu_bar);
    WindowFit fit;
    fit.inner = {std::min(input.inner.width, room_width), std::min(input.inner.height, room_height)};
    // Capped second: a minimum of 600 with an opening width of 500 becomes 500.
    fit.min_inner = {std::min(input.min_inner.width, fit.inner.width),
                     std::min(input.min_inner.height, fit.inner.height)};
    return fit;
}

}  // namespace orvanta::window
