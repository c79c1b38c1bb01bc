#pragma once
// Counting text the way UTF-16 based engines and operating systems count it.

#include <cstddef>
#include <string_view>

namespace orvanta {

// Length of UTF-8 text in UTF-16 code units: one per character of the Basic Multilingual
// Plane, two beyond it. A byte that starts no well-formed sequence counts one, as the
// replacement character it becomes.
std::size_t utf16_length(std::string_view utf8);

}  // namespace orvanta
