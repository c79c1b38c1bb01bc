#include "window/page_bridge.h"

#include <string>

#include "common/utf16.h"
#include "navigation/navigation_policy.h"
#include "url/url.h"

namespace orvanta {

// The signal texts inside the script must stay equal to OPEN_SIGNAL_PREFIX and PRINT_SIGNAL;
// the unit tests compare both.
const std::string_view PAGE_BRIDGE_SCRIPT =
    "(() => {\n"
    "  window.__OV_DESKTOP__ = true;\n"
    "  window.__ovOpenExternal = (url) => {\n"
    "    const previous = document.title;\n"
    "    const flag = \"__orvanta_open__:\" + String(url);\n"
    "    document.title = flag;\n"
    "    setTimeout(() => { if (document.title === flag) document.title = previous; }, 250);\n"
    "  };\n"
    "  const signal = \"__orvanta_print__\";\n"
    "  window.print = () => {\n"
    "    const previous = document.title;\n"
    "    document.title = signal;\n"
    "    setTimeout(() => { if (document.title === signal) document.title = previous; }, 250);\n"
    "  };\n"
    "})();";

namespace {

// The address of an open signal as the handler will get it: parsed, so that no quote, blank
// or control character of the page's text reaches a command line raw, and whole.
Result<std::string> open_signal_address(std::string_view title, std::string_view address) {
    if (utf16_length(title) >= ENGINE_TITLE_LIMIT) {
        return make_error("the title reached the engine's limit of " + std::to_string(ENGINE_TITLE_LIMIT) +
                          " characters, so the address may have been cut");
    }
    Result<url::Url> parsed = url::parse(address);
    if (!parsed) {
        return make_error("not an absolute URL: " + parsed.error().description);
    }
    return parsed->href();
}

}  // namespace

void handle_title_change(toolkit::Opener& opener, Diagnostics& diagnostics, toolkit::WebView& view,
                         std::string_view title) {
    if (title.starts_with(OPEN_SIGNAL_PREFIX)) {
        const std::string_view address = title.substr(OPEN_SIGNAL_PREFIX.size());
        // Unlike the navigation hook, plain "http:" is not a row here: the page may only ask
        // for the secure web and the three handler schemes. The rows name lower-case schemes,
        // which parsing keeps, so the serialisation still begins with the row that matched.
        for (std::string_view prefix : EXTERNAL_SCHEMES) {
            if (address.starts_with(prefix)) {
                const Result<std::string> serialised = open_signal_address(title, address);
                if (!serialised) {
                    diagnostics.write_line(OPEN_SIGNAL_FAILED_MESSAGE, serialised.error().description);
                    return;
                }
                const Status opened = open_in_system_browser(opener, *serialised);
                if (!opened) {
                    diagnostics.write_line(OPEN_SIGNAL_FAILED_MESSAGE, opened.error().description);
                }
                return;
            }
        }
        return;
    }
    if (title == PRINT_SIGNAL) {
        // Native printing: running the page's window.print would only raise the signal again.
        // The sink outlives every view: it is the process's standard error, or a test's.
        Diagnostics* sink = &diagnostics;
        const Status printed = view.print([sink](const Status& outcome) {
            if (!outcome) {
                sink->write_line(PRINT_FAILED_MESSAGE, outcome.error().description);
            }
        });
        if (!printed) {
            diagnostics.write_line(PRINT_FAILED_MESSAGE, printed.error().description);
        }
    }
}

}  // namespace orvanta
