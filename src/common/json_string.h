#pragma once
// Text placed into a page script goes in as data, never spliced: a JSON string literal is
// also a JavaScript string literal, so no byte of the input can end it early.

#include <string>
#include <string_view>

namespace orvanta {

// The RFC 8259 string literal of a UTF-8 text, in double quotes. The quotation mark and the
// reverse solidus are escaped; \b \t \n \f \r use their short forms; the other controls
// U+0000..U+001F become \u00xx with lower-case hex digits. Everything else, '/' and non-ASCII
// included, is copied unchanged (the input is not validated as UTF-8).
std::string json_string_literal(std::string_view utf8);

}  // namespace orvanta
