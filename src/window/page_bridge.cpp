#include "window/page_bridge.h"

#include "navigation/navigation_policy.h"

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

void handle_title_change(toolkit::Opener& opener, Diagnostics& diagnostics, toolkit::WebView& view,
                         std::string_view title) {
    if (title.starts_with(OPEN_SIGNAL_PREFIX)) {
        const std::string_view address = title.substr(OPEN_SIGNAL_PREFIX.size());
        // Unlike the navigation hook, plain "http:" is not a row here: the page may only ask
        // for the secure web and the three handler schemes.
        for (std::string_view prefix : EXTERNAL_SCHEMES) {
            if (address.starts_with(prefix)) {
                const Status opened = open_in_system_browser(opener, address);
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
        const Status printed = view.print();
        if (!printed) {
            diagnostics.write_line(PRINT_FAILED_MESSAGE, printed.error().description);
        }
    }
}

}  // namespace orvanta
