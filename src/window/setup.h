#pragma once
// The set-up step: the one window with its web view, its hooks and page script, the menu,
// and the hand-off of deep links. Runs once, when the run loop is ready.

#include <string_view>

#include "common/diagnostics.h"
#include "common/result.h"
#include "toolkit/api.h"

namespace orvanta::window {

inline constexpr std::string_view INVALID_ORIGIN_REPORT = "APP_ORIGIN gecerli bir URL: ";

// Set-up with the built-in origin and standard error.
Status run_setup(toolkit::Application& app);

// The same with the origin and the diagnostics sink given, so that tests can drive it. A
// malformed origin is fatal: it does not return.
Status run_setup_with(toolkit::Application& app, Diagnostics& diagnostics, std::string_view app_origin);

// The description of the main window for a given Start URL, hooks included.
toolkit::WindowDescription main_window_description(toolkit::Application& app, Diagnostics& diagnostics,
                                                   url::Url start_url);

}  // namespace orvanta::window
