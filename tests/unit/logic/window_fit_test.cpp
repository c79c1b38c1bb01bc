/*
 * Checks fit_window, which picks the opening and minimum inner sizes of a window from the
 * available area, the frame, the menu bar and the sizes asked for. One table drives the test: each
 * row changes the area or the menu bar while the frame and the wanted sizes stay fixed, and the
 * whole answer is compared. A second check adds the frame and menu bar back to the answer and
 * holds it against the area.
 */
#include "window/window_fit.h"

#include <gtest/gtest.h>

namespace orvanta::window {
namespace {

// The main window's own sizes (setup.cpp) and a frame and menu bar of typical sizes.
constexpr FitSize INNER{1280, 820};
constexpr FitSize MIN_INNER{1024, 700};
constexpr FitSize FRAME{16, 48};
constexpr int MENU_BAR = 25;

struct FitCase {
    const char* what;
    FitSize available;
    int menu_bar;
    WindowFit expected;
};

TEST(WindowFit, OpensAtTheLargestSizeThatFitsTheScreen) {
    // The limit is 1280 + 16 = 1296 wide and 820 + 48 + 25 = 893 high. Below it the rows subtract:
    // 768 - 48 - 25 = 695.
    const FitCase cases[] = {
        {"a big screen: the sizes asked for", {2560, 1600}, MENU_BAR, {INNER, MIN_INNER}},
        {"exactly enough room: unchanged", {1296, 893}, MENU_BAR, {INNER, MIN_INNER}},
        {"one pixel too short: one pixel lower, the minimum kept", {1296, 892}, MENU_BAR,
         {{1280, 819}, MIN_INNER}},
        {"one pixel too narrow: one pixel narrower", {1295, 893}, MENU_BAR, {{1279, 820}, MIN_INNER}},
        {"1366x768: wide enough, lower; the minimum height lowered with it", {1366, 768}, MENU_BAR,
         {{1280, 695}, {1024, 695}}},
        {"1366x768 under a 32 px panel", {1366, 736}, MENU_BAR, {{1280, 663}, {1024, 663}}},
        {"1024x600: both sizes and both minimums lowered", {1024, 600}, MENU_BAR, {{1008, 527}, {1008, 527}}},
        {"without a menu bar the page gets its height", {1024, 600}, 0, {{1008, 552}, {1008, 552}}},
        {"a screen smaller than the frame: one pixel, never less", {10, 20}, MENU_BAR, {{1, 1}, {1, 1}}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowFit fit = fit_window({c.available, FRAME, c.menu_bar, INNER, MIN_INNER});
        EXPECT_EQ(fit, c.expected);
        // whatever the answer, the whole window is inside the available area
        if (c.available.width > FRAME.width && c.available.height > FRAME.height + c.menu_bar) {
            // The 10x20 row is left out here, because even a 1x1 page with its frame is larger
            // than that area.
            EXPECT_LE(fit.inner.width + FRAME.width, c.available.width);
            EXPECT_LE(fit.inner.height + FRAME.height + c.menu_bar, c.available.height);
        }
    }
}

}  // namespace
}  // namespace orvanta::window
