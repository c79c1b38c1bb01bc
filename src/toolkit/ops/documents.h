#pragma once
// The documents that talk to the host through the channel. Each is known by a token that
// the shell's own script world makes when the document is created, and opened by a hold: a
// channel request that the host never answers and that the engine cancels when the document
// goes (a navigation, a reload, a removed frame, a renderer that ended, the window closing).
// A page's window.stop() cancels it too, while the document lives on: a hold that ended
// leaves the document unheld for a short while, and a later hold of the same document (a
// higher serial) takes it up again with all it made. Once gone, a document is gone for good:
// a call that names its token is refused, and whatever it made is released.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvanta::toolkit::ops {

// 128 random bits as 32 lower-case hexadecimal digits.
inline constexpr std::size_t DOCUMENT_TOKEN_LENGTH = 32;
bool is_document_token(std::string_view text);

enum class DocumentState {
    Unknown,  // never opened: its hold has not arrived (yet), or it never had one
    Open,     // held
    Unheld,   // its hold ended; it goes unless held again soon
    Gone,
};

struct DocumentLimits {
    // Frames count: each is a document of its own. Unheld documents count until they go.
    std::size_t open_per_window = 256;
    std::size_t open_per_process = 1024;
    // Gone tokens remembered so that a late call of a gone document is refused at once;
    // an older one is only unknown, and is refused too once it has waited for a hold.
    std::size_t gone_remembered = 4096;
};

// Why a hold was refused: a bound was met (the document's calls are told so), or the hold
// was not one the document may make (its calls are refused like any other).
struct HoldRefusal {
    bool bound = false;
    std::string description;
};

class DocumentRegistry {
public:
    explicit DocumentRegistry(DocumentLimits limits = {}) : limits_(limits) {}

    // A hold of the document, its serial-th: opens an unknown document, or takes up an open
    // or unheld one of the same window whose last hold had a lower serial (the document's
    // script holds it again when its hold ends while it lives). A document that met
    // a bound is gone, and its refusal is kept for its late calls (bound_refusal).
    Result<void> open(std::string_view token, std::string_view window, std::uint64_t serial,
                      HoldRefusal* refusal = nullptr);

    DocumentState state(std::string_view token) const;
    // The window of an open or unheld document.
    std::optional<std::string> window_of(std::string_view token) const;
    // The description of the bound a gone document's hold met, if that is why it went.
    std::optional<std::string> bound_refusal(std::string_view token) const;

    // The document's hold ended; false when it was not held.
    bool release(std::string_view token);
    // The document has gone; false when it was neither open nor unheld.
    bool close(std::string_view token);
    // Every open or unheld document of the window is gone (the window closed); their tokens.
    std::vector<std::string> close_window(std::string_view window);

private:
    struct Entry {
        std::string window;
        std::uint64_t serial = 0;
        bool held = true;
    };
    void remember_gone(std::string token, std::string bound);

    DocumentLimits limits_;
    std::map<std::string, Entry, std::less<>> open_;  // token -> its window and hold
    std::map<std::string, std::string, std::less<>> gone_;  // token -> the bound it met, or ""
    std::deque<std::string> gone_order_;
};

}  // namespace orvanta::toolkit::ops
