/*
 * Decides whether a navigation loads in the window, goes to the system's default handler or is
 * refused. classify_destination combines the internal and external tests into one class, and
 * handle_navigation acts on it: true lets the load go on, false stops it. The overload for engine
 * requests first settles frames that move on their own and addresses without a parsed URL, then
 * passes the rest to the overload for URLs.
 */
#include "navigation/navigation_policy.h"

#include <algorithm>

namespace orvanta {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

}  // namespace

bool is_internal_destination(const url::Url& destination) {
    if (contains(IN_WINDOW_SCHEMES, destination.scheme())) {
        return true;
    }
    // The parser has already lower-cased the host, turned it to ASCII and dropped a written
    // default port, so a byte comparison is the whole test. A trailing dot stays and differs.
    return destination.scheme() == "https" && !destination.port_number().has_value() &&
           destination.username().empty() && destination.has_host() &&
           contains(INTERNAL_HOSTS, destination.host_text());
}

bool is_external_target(std::string_view address) {
    for (std::string_view prefix : EXTERNAL_SCHEMES) {
        // The colon is part of each prefix, so "telnet:" does not pass as "tel:".
        if (address.starts_with(prefix)) {
            return true;
        }
    }
    return address.starts_with("http:");
}

DestinationClass classify_destination(const url::Url& destination) {
    // The internal test must come first, because an internal https address also matches the
    // "https:" prefix and would otherwise leave the window. With a port such as 8443 the same host
    // fails this test and goes to the system browser.
    if (is_internal_destination(destination)) {
        return DestinationClass::InWindow;
    }
    if (is_external_target(destination.href())) {
        return DestinationClass::SystemBrowser;
    }
    return DestinationClass::Refused;
}

Status open_in_system_browser(toolkit::Opener& opener, std::string_view address) {
    return opener.open_with_default_handler(address);
}

bool handle_navigation(toolkit::Opener& opener, Diagnostics& diagnostics,
                       const url::Url& destination) {
    switch (classify_destination(destination)) {
        case DestinationClass::InWindow:
            return true;
        case DestinationClass::SystemBrowser: {
            const Status opened = open_in_system_browser(opener, destination.href());
            if (!opened) {
                diagnostics.write_line(NAVIGATION_HANDOFF_FAILED_MESSAGE, opened.error().description);
            }
            // The result is false whether or not the handoff worked, so a failure leaves the
            // current page in place and adds one diagnostic line.
            return false;
        }
        case DestinationClass::Refused:
            // The scheme alone: the rest of a refused address may be long or carry page data.
            diagnostics.write_line(UNSUPPORTED_ADDRESS_MESSAGE, destination.scheme());
            return false;
    }
    return false;
}

bool handle_navigation(toolkit::Opener& opener, Diagnostics& diagnostics,
                       const toolkit::NavigationRequest& request) {
    // This precedes the check for a missing destination, so an unreadable address in such a frame
    // is stopped without a diagnostic. A frame loading a "data:" document still passes, because
    // that classifies as InWindow.
    if (!request.main_frame && !request.user_started) {
        return request.destination.has_value() &&
               classify_destination(*request.destination) == DestinationClass::InWindow;
    }
    if (!request.destination.has_value()) {
        diagnostics.write_line(UNSUPPORTED_ADDRESS_MESSAGE, request.engine_scheme);
        return false;
    }
    return handle_navigation(opener, diagnostics, *request.destination);
}

}  // namespace orvanta
