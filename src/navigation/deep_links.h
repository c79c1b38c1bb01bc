#pragma once
// Deep links of the shell's own scheme become routes of the web application, and routes are
// joined onto the application's origin. A deep link is outside input: whatever it holds, the
// window is only ever sent to an https address on the application host.

#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "common/result.h"
#include "toolkit/api.h"
#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view INVALID_ROUTE_MESSAGE = "Gecersiz gezinme hedefi: ";

// The window labelled "main", or nullptr once it is gone. Hooks keep no handle of their own
// and look it up on every call.
toolkit::Window* find_main_window(toolkit::Application& app);

// "/" + host + path when the link has a non-empty host, else its path alone; then "?" and the
// query when there is one (an empty query too). Scheme, user information, port and fragment
// play no part.
std::string route_from_deep_link(const url::Url& deep_link);

// Joins the route onto APP_ORIGIN and navigates the window there if the result is https on
// APP_HOST with no port and no user information. A rejected target writes one diagnostic with
// the route as passed and still succeeds; a failed navigation is passed back.
Status navigate_to_route(toolkit::Window& window, Diagnostics& diagnostics, std::string_view route);

// The same with the origin and the host it must lead to given explicitly. The shell always uses
// the build-time pair; other pairs exist so that the rejection can be exercised at all.
Status navigate_to_route(toolkit::Window& window, Diagnostics& diagnostics, std::string_view route,
                         std::string_view origin, std::string_view expected_host);

// One arrival: every link in order, each navigated in turn; failures are dropped silently, and
// so is the whole arrival when the main window no longer exists.
void handle_deep_links(toolkit::Application& app, Diagnostics& diagnostics,
                       const std::vector<url::Url>& deep_links);

}  // namespace orvanta
