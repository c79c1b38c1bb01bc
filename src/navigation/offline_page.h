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

// Whether trying again by itself can mend the failure: a network that comes back does, a
// certificate the computer does not trust stays untrusted until someone changes the trust.
bool retries_by_itself(LoadFailure failure);

// The page's words, already in the user's language.
struct OfflineWords {
    std::string heading;   // that the page could not be opened, or that it is still connecting
    std::string reason;    // what went wrong, or that the server has not answered yet
    std::string next_step;  // that the window tries again by itself, or, where that cannot
                            // help, what to tell the administrator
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

// A script that writes the page into the current document and makes its retry button load
// the address again in place of the current entry. Run on a document that already shows the
// page, it changes only the texts that differ, in place: the element with the keyboard focus
// stays, and the alert region (heading and reason) is not announced again for the same words.
std::string offline_page_script(const OfflinePage& page);

// A script for the document that shows the page: it asks the network for the page's address
// (a HEAD request that makes no document) and, once anything answers, loads the address in
// place of the current entry. So an automatic retry that fails leaves the page as it is, with
// the focus where the user left it. Its value is whether the question was asked (false where
// the document does not show the page, and the caller loads the address itself); a question
// still open makes no second one.
std::string offline_probe_script();

// The wait before retry number attempt (0 first): 2, 4, 8, ... seconds, never more than 60.
std::chrono::seconds retry_delay(int attempt);

}  // namespace orvanta
