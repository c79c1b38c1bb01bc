#include "navigation/new_window.h"

#include "common/json_string.h"
#include "config/build_settings.h"
#include "navigation/deep_links.h"
#include "navigation/navigation_policy.h"

namespace orvanta {

std::string download_in_place_script(std::string_view address) {
    std::string script = "(()=>{const a=document.createElement('a');a.href=";
    script.append(json_string_literal(address));
    script.append(";a.download='';document.body.appendChild(a);a.click();a.remove();})()");
    return script;
}

bool is_interface_file_link(const url::Url& requested) {
    // The scheme counts: data://APP_HOST/api/,bytes names the application's host but carries
    // the bytes of whichever page asked.
    const bool web = requested.scheme() == "https" || requested.scheme() == "http";
    return web && requested.has_host() && requested.host_text() == settings::APP_HOST &&
           requested.pathname().starts_with("/api/");
}

toolkit::NewWindowResponse handle_new_window(toolkit::Application& app, Diagnostics& diagnostics,
                                             const url::Url& requested) {
    const std::string address = requested.href();
    if (is_interface_file_link(requested)) {
        // With no main window there is no page to download in; the request just ends. A script
        // that cannot be handed over has nowhere to be reported that would help the user.
        if (toolkit::Window* window = find_main_window(app)) {
            static_cast<void>(window->webview().evaluate_script(download_in_place_script(address)));
        }
    } else if (is_external_target(address)) {
        // INTERNAL_HOSTS play no part here: a page of the application asked for as a new window
        // goes to the system browser rather than replacing the main window's page.
        const Status opened = open_in_system_browser(app.opener(), address);
        if (!opened) {
            diagnostics.write_line(NEW_WINDOW_HANDOFF_FAILED_MESSAGE, opened.error().description);
        }
    } else {
        diagnostics.write_line(UNSUPPORTED_ADDRESS_MESSAGE, requested.scheme());
    }
    return toolkit::NewWindowResponse::Deny;
}

toolkit::NewWindowResponse handle_new_window(toolkit::Application& app, Diagnostics& diagnostics,
                                             const toolkit::NewWindowRequest& request) {
    if (!request.user_initiated && !request.from_main_frame) {
        diagnostics.write_line(UNASKED_NEW_WINDOW_MESSAGE,
                               request.requested ? request.requested->href() : request.engine_scheme);
        return toolkit::NewWindowResponse::Deny;
    }
    if (!request.requested.has_value()) {
        diagnostics.write_line(UNSUPPORTED_ADDRESS_MESSAGE, request.engine_scheme);
        return toolkit::NewWindowResponse::Deny;
    }
    return handle_new_window(app, diagnostics, *request.requested);
}

}  // namespace orvanta
