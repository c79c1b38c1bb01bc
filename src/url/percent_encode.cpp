/*
 * Percent-encodes and decodes byte strings, with the encoding side driven by a 256-entry flag
 * table computed at compile time. Each entry holds one bit per encode set, so a membership test is
 * one lookup and one AND whichever set is asked for. The string-returning encoder wraps the
 * appending one; decoding does not use the table and looks only at '%' and the hex digits after
 * it.
 */
#include "url/percent_encode.h"

#include <array>

#include "url/ascii.h"

namespace orvanta::url {
namespace {

// The enumerator's value is the bit position: C0Control gives 0x01 and Component, the seventh,
// 0x40. Flags are eight bits wide, so a ninth set would be cut to 0 by the cast and match nothing.
constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set)); }

// One byte of flags per input byte, bit N set when the byte is in EncodeSet N. The sets are
// written out the way the standard builds them, each on top of a smaller one.
constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    const auto add = [&table](std::string_view bytes, std::uint8_t flags) {
        for (const char ch : bytes) {
            table[static_cast<unsigned char>(ch)] |= flags;
        }
    };
    const std::uint8_t query_and_up = bit(EncodeSet::Query) | bit(EncodeSet::SpecialQuery) |
                                      bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) |
                                      bit(EncodeSet::Component);
    const std::uint8_t path_and_up = bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) | bit(EncodeSet::Component);
    const std::uint8_t userinfo_and_up = bit(EncodeSet::Userinfo) | bit(EncodeSet::Component);
    const std::uint8_t all = bit(EncodeSet::C0Control) | bit(EncodeSet::Fragment) | query_and_up;

    // C0 controls and everything above '~'.
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (byte < 0x20 || byte > 0x7E) {
            table[byte] = all;
        }
    }
    add(" \"<>", bit(EncodeSet::Fragment) | query_and_up);
    // The backtick is in the fragment set but in neither query set, so the sets are not one
    // straight chain and Fragment is added by hand.
    add("`", bit(EncodeSet::Fragment) | path_and_up);
    add("#", query_and_up);
    add("'", bit(EncodeSet::SpecialQuery));
    add("?^{}", path_and_up);
    add("/:;=@[\\]|", userinfo_and_up);
    // '%' is in Component alone: the other sets leave an existing "%20" as it is, while Component
    // turns it into "%2520".
    add("$%&+,", bit(EncodeSet::Component));
    return table;
}

constexpr std::array<std::uint8_t, 256> ENCODE_TABLE = make_table();

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
    return (ENCODE_TABLE[byte] & bit(set)) != 0;
}

void percent_encode_append(std::string& out, std::string_view input, EncodeSet set) {
    const std::uint8_t mask = bit(set);
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if ((ENCODE_TABLE[byte] & mask) == 0) {
            continue;
        }
        // Unencoded bytes are copied as whole runs. For "a b" with Query, the space at index 1
        // flushes "a", and the run restarts at 2.
        out.append(input.data() + run_start, i - run_start);
        append_percent_encoded(out, byte);
        run_start = i + 1;
    }
    out.append(input.data() + run_start, input.size() - run_start);
}

std::string percent_encode(std::string_view input, EncodeSet set) {
    std::string out;
    out.reserve(input.size());
    percent_encode_append(out, input, set);
    return out;
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char ch = input[i];
        if (ch == '%' && i + 2 < input.size() && is_hex_digit(input[i + 1]) && is_hex_digit(input[i + 2])) {
            out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
            // Steps over both digits so that output is never decoded again: "%2541" gives "%41",
            // not "A".
            i += 2;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

}  // namespace orvanta::url
