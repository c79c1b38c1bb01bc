#pragma once
// What the window shows when the application cannot be reached: the shell's own page
// instead of the engine's error page or a blank window. The page is made of data here, every
// text in it escaped. The toolkit gives its words, in the user's language, and puts it into
// the engine's error document (which belongs to no origin and so has no grants on the call
// channel, and is the entry of the address that failed, not one more in the history).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

enum class LoadFailure {
    NameNotResolved,
    ConnectionRefused,
    ConnectionLost,
    ProxyFailed,
    TimedOut,
    Offline,
    Certificate,
    OtherNetwork,
};

// A main-frame load failure by the engine's network error number (negative, as the network
// stack counts). Nothing for failures that are not the network's: a load the user or the
// navigation policy stopped, a blocked request, a bad address.
std::optional<LoadFailure> load_failure(int net_error);

// The page's words, already in the user's language.
struct OfflineWords {
    std::string heading;   // that the page could not be opened, or that it is still connecting
    std::string reason;    // what went wrong, or that the server has not answered yet
    std::string retrying;  // that the window tries again by itself
    std::string retry;     // the button that tries at once
};

struct OfflinePage {
    std::string product_name;
    std::string icon_src;  // an image address the page may show (a data: URL)
    std::string address;
    OfflineWords words;
};

// Text escaped for HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

// The whole document.
std::string offline_page_html(const OfflinePage& page);

// A script that replaces the current document with the page and makes its retry button load
// the address again in place of the current entry.
std::string offline_page_script(const OfflinePage& page);

// The wait before retry number attempt (0 first): 2, 4, 8, ... seconds, never more than 60.
std::chrono::seconds retry_delay(int attempt);

}  // namespace orvanta
