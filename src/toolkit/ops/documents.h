#pragma once
// The documents that talk to the host through the channel. Each is known by a token that
// the shell's own script world makes when the document is created; the page's scripts never
// see it. A document is open from its hold: a channel request that the host never answers
// and that the engine cancels when the document goes (a navigation, a reload, a removed
// frame, a renderer that ended, the window closing). Then the document is gone for good: a
// call that names its token is refused, and whatever it made is released.

#include <cstddef>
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
    Open,
    Gone,
};

struct DocumentLimits {
    // Frames count: each is a document of its own.
    std::size_t open_per_window = 256;
    // Gone tokens remembered so that a late call of a gone document is refused at once;
    // an older one is only unknown, and is refused too once it has waited for a hold.
    std::size_t gone_remembered = 4096;
};

class DocumentRegistry {
public:
    explicit DocumentRegistry(DocumentLimits limits = {}) : limits_(limits) {}

    // Opens a document of the window. Refused for a token that is not well formed, that
    // was seen before, or when the window has as many open documents as it may.
    Status open(std::string_view token, std::string_view window);

    DocumentState state(std::string_view token) const;
    // The window of an open document.
    std::optional<std::string> window_of(std::string_view token) const;

    // The document has gone; false when it was not open.
    bool close(std::string_view token);
    // Every open document of the window is gone (the window closed); their tokens.
    std::vector<std::string> close_window(std::string_view window);

private:
    void remember_gone(std::string token);

    DocumentLimits limits_;
    std::map<std::string, std::string, std::less<>> open_;  // token -> window label
    std::set<std::string, std::less<>> gone_;
    std::deque<std::string> gone_order_;
};

}  // namespace orvanta::toolkit::ops
