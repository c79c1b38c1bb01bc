#include "navigation/deep_links.h"

#include "config/build_settings.h"

namespace orvanta {

toolkit::Window* find_main_window(toolkit::Application& app) {
    return app.find_window(MAIN_WINDOW_LABEL);
}

std::string route_from_deep_link(const url::Url& deep_link) {
    std::string route;
    if (deep_link.has_host() && !deep_link.host_text().empty()) {
        route.push_back('/');
        route.append(deep_link.host_text());
    }
    route.append(deep_link.pathname());
    if (deep_link.query().has_value()) {
        route.push_back('?');
        route.append(*deep_link.query());
    }
    return route;
}

Status navigate_to_route(toolkit::Window& window, Diagnostics& diagnostics, std::string_view route) {
    return navigate_to_route(window, diagnostics, route, settings::APP_ORIGIN, settings::APP_HOST);
}

Status navigate_to_route(toolkit::Window& window, Diagnostics& diagnostics, std::string_view route,
                         std::string_view origin, std::string_view expected_host) {
    // The leading "/" ends the origin's authority, so nothing in the route can become a host.
    std::string target(origin);
    if (!route.starts_with('/')) {
        target.push_back('/');
    }
    target.append(route);

    const Result<url::Url> parsed = url::parse(target);
    // Checked anyway rather than trusted: the guarantee above rests on a well-formed origin.
    const bool accepted = parsed.ok() && parsed->scheme() == "https" && parsed->has_host() &&
                          parsed->host_text() == expected_host && !parsed->port_number().has_value() &&
                          parsed->username().empty() && parsed->password().empty();
    if (!accepted) {
        diagnostics.write_line(INVALID_ROUTE_MESSAGE, route);
        return {};
    }
    return window.webview().navigate(*parsed);
}

void handle_deep_links(toolkit::Application& app, Diagnostics& diagnostics,
                       const std::vector<url::Url>& deep_links) {
    toolkit::Window* window = find_main_window(app);
    if (window == nullptr) {
        return;
    }
    for (const url::Url& deep_link : deep_links) {
        // A failed navigation of one link must not keep the next one from being tried.
        static_cast<void>(navigate_to_route(*window, diagnostics, route_from_deep_link(deep_link)));
    }
}

}  // namespace orvanta
