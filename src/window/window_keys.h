#pragma once
// The keys and levels of the window's everyday habits: zoom, history, reload. These keys reach
// the page first, as in browsers: only a key the page left unhandled does what the table says,
// so a page that cancels one (a drawing that zooms itself) keeps it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::window {

enum class WindowAction { ZoomIn, ZoomOut, ZoomReset, Back, Forward, Reload, ReloadBypassingCache };

struct WindowKey {
    std::string_view accelerator;  // the menu toolkit's syntax
    WindowAction action;
};

// Control+plus comes as Shift+"=" on most layouts and as the keypad's "+"; both zoom in, as
// does Control+"=" without Shift. Control+R is not here: it is the View menu's Reload.
inline constexpr std::array<WindowKey, 11> WINDOW_KEYS = {{
    {"CmdOrCtrl+Plus", WindowAction::ZoomIn},
    {"CmdOrCtrl+Shift+Plus", WindowAction::ZoomIn},
    {"CmdOrCtrl+=", WindowAction::ZoomIn},
    {"CmdOrCtrl+-", WindowAction::ZoomOut},
    {"CmdOrCtrl+0", WindowAction::ZoomReset},
    {"Alt+Left", WindowAction::Back},
    {"Alt+Right", WindowAction::Forward},
    {"F5", WindowAction::Reload},
    {"CmdOrCtrl+F5", WindowAction::ReloadBypassingCache},
    {"CmdOrCtrl+Shift+R", WindowAction::ReloadBypassingCache},
    {"CmdOrCtrl+Shift+F5", WindowAction::ReloadBypassingCache},
}};

// The engine's usual zoom levels, 25 % to 500 %.
inline constexpr std::array<double, 17> ZOOM_LEVELS = {0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                       1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};

// The next level above (or below) factor, which need not be one of the levels itself; the
// last level at the end of the row.
double zoom_step(double factor, bool in);

// The level a zoom action leads to from factor; nothing for an action that is not a zoom.
std::optional<double> zoom_after(WindowAction action, double factor);

// A level as the whole percent a notice shows (1.25 → 125); the toolkit words the notice.
int zoom_percent(double factor);

}  // namespace orvanta::window
