// The title hook: only addresses that begin with one of the external rows are ever handed to
// the system, each one a parsed address's serialisation, never from a title the engine may have
// cut; only the exact print signal prints.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/utf16.h"
#include "fuzz_support.h"
#include "navigation/navigation_policy.h"
#include "url/url.h"
#include "window/page_bridge.h"

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::string title(reinterpret_cast<const char*>(data + 1), size - 1);
    // Most titles that matter are signals: put the prefix in front of half of them.
    if (flags & 1) title.insert(0, OPEN_SIGNAL_PREFIX);

    fuzz::RecordingOpener opener;
    opener.fail_next = (flags & 2) != 0;
    fuzz::RecordingDiagnostics diagnostics;
    fuzz::RecordingWebView view;
    handle_title_change(opener, diagnostics, view, title);

    fuzz::require(opener.opened.size() <= 1, "one title opened more than once", title);
    for (const std::string& address : opener.opened) {
        fuzz::require(title.starts_with(OPEN_SIGNAL_PREFIX), "opened without the open signal", title);
        fuzz::require(utf16_length(title) < ENGINE_TITLE_LIMIT, "opened from a title at the engine's limit", title);
        bool row = false;
        for (std::string_view prefix : EXTERNAL_SCHEMES) row = row || address.starts_with(prefix);
        fuzz::require(row, "opened an address of no external row", address);
        Result<url::Url> parsed = url::parse(address);
        fuzz::require(parsed.ok() && parsed->href() == address, "opened an address that is not a serialisation",
                      address);
        // No control byte or raw non-ASCII byte reaches the handler. The path, query and
        // fragment of a web address carry no blank or quotation mark either; opaque paths of
        // mailto:, tel: and whatsapp: (and hosts) may keep some by the URL Standard, and the
        // Windows opener encodes those for its command line.
        for (const char c : address) {
            const auto byte = static_cast<unsigned char>(c);
            fuzz::require(byte >= 0x20 && byte < 0x7F, "opened an address with a control or raw byte", address);
        }
        if (parsed->scheme() == "https") {
            const std::string rest = parsed->pathname() + parsed->search() + parsed->hash();
            fuzz::require(rest.find_first_of(" \"<>") == std::string::npos,
                          "opened a web address with a blank or quotation mark", address);
        }
    }
    fuzz::require(view.prints == (title == PRINT_SIGNAL ? 1 : 0), "printed for another title", title);
    fuzz::require(diagnostics.lines.size() <= 1, "more than one diagnostic for one title", title);
    // The engine hands over titles with their blanks collapsed, so no real title carries a line
    // break; from such a title no diagnostic may carry one either.
    if (title.find_first_of("\n\r") == std::string::npos) diagnostics.require_single_lines();
    return 0;
}
