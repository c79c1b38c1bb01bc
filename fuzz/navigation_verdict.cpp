// The navigation verdict: the window keeps a destination only for about:, blob:, data:, or https
// on an internal host with no port and no user name; only web, mail, phone and WhatsApp
// addresses go to the system; nothing at all leaves through a frame that navigates on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "navigation/navigation_policy.h"
#include "url/url.h"

using namespace orvanta;

namespace {

bool may_stay_in_window(const url::Url& u) {
    if (u.scheme() == "about" || u.scheme() == "blob" || u.scheme() == "data") return true;
    if (u.scheme() != "https" || u.port_number() || !u.username().empty()) return false;
    return std::find(INTERNAL_HOSTS.begin(), INTERNAL_HOSTS.end(), u.host_text()) != INTERNAL_HOSTS.end();
}

bool may_leave(std::string_view address) {
    for (std::string_view prefix : {"https:", "http:", "mailto:", "tel:", "whatsapp:"}) {
        if (address.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    Result<url::Url> parsed = url::parse(input);

    toolkit::NavigationRequest request;
    if (parsed) request.destination = *parsed;
    // The engine's scheme is one its own parser read, never raw page text.
    request.engine_scheme = "x-unreadable";
    request.main_frame = (flags & 1) != 0;
    request.user_started = (flags & 2) != 0;

    fuzz::RecordingOpener opener;
    opener.fail_next = (flags & 4) != 0;
    fuzz::RecordingDiagnostics diagnostics;
    const bool loads = handle_navigation(opener, diagnostics, request);

    if (loads) {
        fuzz::require(parsed.ok(), "an address our parser refused was loaded", input);
        fuzz::require(may_stay_in_window(*parsed), "loaded in the window", parsed->href());
        fuzz::require(classify_destination(*parsed) == DestinationClass::InWindow, "loaded but not InWindow",
                      parsed->href());
    }
    if (parsed && classify_destination(*parsed) == DestinationClass::InWindow) {
        fuzz::require(may_stay_in_window(*parsed), "InWindow for a foreign destination", parsed->href());
    }
    fuzz::require(opener.opened.size() <= 1, "handed out more than once", input);
    if (!opener.opened.empty()) {
        fuzz::require(request.main_frame || request.user_started, "a frame reached the system on its own", input);
        fuzz::require(parsed.ok(), "handed out an address our parser refused", input);
        const std::string& address = opener.opened.front();
        fuzz::require(address == parsed->href(), "handed out something else than the serialisation", address);
        fuzz::require(may_leave(address), "handed out an address of another scheme", address);
        fuzz::require(!loads, "handed out and loaded", address);
    }
    fuzz::require(diagnostics.lines.size() <= 1, "more than one diagnostic for one navigation", input);
    diagnostics.require_single_lines();
    return 0;
}
