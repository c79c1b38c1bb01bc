#pragma once
// The main window's size on the screen it opens on: the size it asks for where that fits,
// the largest that fits where the screen's free area is smaller. Plain arithmetic in logical
// pixels, so that the Qt side only reads the screen and applies the answer.

namespace orvanta::window {

struct FitSize {
    int width = 0;
    int height = 0;
    bool operator==(const FitSize&) const = default;
};

struct WindowFitInput {
    FitSize available;   // the screen's area for windows (without panels and docks)
    FitSize frame;       // what the window manager adds around the window: both sides together
    int menu_bar = 0;    // the menu bar's height, above the web view
    FitSize inner;       // the web view's size the window asks for
    FitSize min_inner;   // the web view's smallest size
};

struct WindowFit {
    FitSize inner;       // the web view's size to open at
    FitSize min_inner;   // the web view's smallest size: never more than it opens at
    bool operator==(const WindowFit&) const = default;
};

// Room the window manager's frame is given when the window does not know it yet (before it
// is first shown): a title bar and borders as the common desktops draw them.
inline constexpr FitSize FRAME_ALLOWANCE{16, 48};

// The sizes that keep the whole window, its frame and menu bar included, inside the
// available area; on a screen that is big enough, the sizes asked for, unchanged. Never
// below one pixel, however small the screen.
WindowFit fit_window(const WindowFitInput& input);

}  // namespace orvanta::window
