#pragma once
// The URL parser reads UTF-8. Text that is not well-formed UTF-8 is read the way the
// Encoding Standard's UTF-8 decoder reads it: every maximal ill-formed subsequence becomes
// one U+FFFD. Doing that once, up front, lets the rest of the parser treat its input as
// valid UTF-8 bytes.
// @see https://encoding.spec.whatwg.org/#utf-8-decoder

#include <string>
#include <string_view>

namespace orvanta::url {

// Length of the well-formed UTF-8 prefix of input; input.size() when all of it is.
std::size_t valid_utf8_prefix(std::string_view input) noexcept;

// Appends input to out with each ill-formed subsequence replaced by U+FFFD (EF BF BD).
void append_utf8_with_replacement(std::string& out, std::string_view input);

}  // namespace orvanta::url
