/*
 * Turns the host of a URL into a kind and a normalised text; the parsers return null on success
 * and otherwise a message. parse_host ties the steps together: brackets lead to parse_ipv6, an
 * opaque host is checked and percent-encoded, and everything else is decoded, mapped to ASCII and
 * then read as IPv4 or kept as a domain. Addresses become numbers first and are written back by
 * the serialize functions, so different spellings of one address give the same text. The caller's
 * Host is changed only after the last check that can fail.
 */
#include "url/host.h"

#include <algorithm>

#include "url/ascii.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

namespace orvanta::url::detail {
namespace {

// Any value above 2^32 - 1 fails every later check the same way, so the number parser
// saturates here instead of overflowing on a long run of digits.
constexpr std::uint64_t IPV4_NUMBER_CEILING = std::uint64_t{1} << 32;

// @see https://url.spec.whatwg.org/#ipv4-number-parser
bool parse_ipv4_number(std::string_view input, std::uint64_t& out) noexcept {
    // Rejects the gap in "1..2". This has to come before the prefix is removed, because nothing
    // after a prefix is allowed: "0x" reads as 0.
    if (input.empty()) {
        return false;
    }
    unsigned radix = 10;
    // The prefix picks the base: "0x1F" is 31 and "010" is 8. A lone "0" is too short for either
    // prefix and stays decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char ch : input) {
        unsigned digit = 0;
        if (radix == 16 && is_hex_digit(ch)) {
            digit = static_cast<unsigned>(hex_value(ch));
        } else if (is_ascii_digit(ch) && static_cast<unsigned>(ch - '0') < radix) {
            digit = static_cast<unsigned>(ch - '0');
        } else {
            // An 8 or 9 in an octal item also ends here, so "08" is refused rather than read as
            // decimal.
            return false;
        }
        // Clamping after each digit keeps value at 2^32 or less, so the next multiplication by at
        // most 16 stays far below the 64-bit limit.
        value = std::min(value * radix + digit, IPV4_NUMBER_CEILING);
    }
    out = value;
    return true;
}

// Drops the one empty item that a trailing '.' would leave at the end of the split.
std::string_view without_trailing_dot(std::string_view input) noexcept {
    if (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);
    }
    return input;
}

}  // namespace

// Looks at the last label alone, because that label decides whether the whole host must be an IPv4
// address. "a.b.7" answers true and then fails in parse_ipv4, so it cannot end up as a domain.
bool ends_in_a_number(std::string_view domain) noexcept {
    if (domain.empty()) {
        return false;
    }
    domain = without_trailing_dot(domain);
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) {
        return true;
    }
    std::uint64_t ignored = 0;
    // Catches hexadecimal labels such as "0x7f"; just the success matters here, not the value.
    return parse_ipv4_number(last, ignored);
}

// Accepts one to four numbers, with the last one filling all the bytes the others leave over:
// "127.1" becomes 127.0.0.1. On failure out keeps its old value.
const char* parse_ipv4(std::string_view input, std::uint32_t& out) noexcept {
    input = without_trailing_dot(input);
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        const std::string_view item = input.substr(start, dot == std::string_view::npos ? input.npos : dot - start);
        // Must come before the item is parsed, since a fifth number would be written past the end
        // of the array.
        if (count == numbers.size()) {
            return "invalid IPv4 address: more than four numbers";
        }
        if (!parse_ipv4_number(item, numbers[count])) {
            return "invalid IPv4 address: not a number";
        }
        ++count;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return "invalid IPv4 address: number out of range";
        }
    }
    const std::uint64_t last = numbers[count - 1];
    // The last number covers 5 - count bytes: alone it may reach 2^32 - 1, after one other number
    // 2^24 - 1, and as the fourth 255. A saturated number is 2^32 and so fails even the widest
    // limit.
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return "invalid IPv4 address: number out of range";
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // The leading numbers take the top bytes in order. In "192.168.257" they are shifted by 24
        // and 16, and the last number, 0x0101, fills the lower two bytes, which gives 192.168.1.1.
        address += numbers[i] << (8 * (3 - i));
    }
    out = static_cast<std::uint32_t>(address);
    return nullptr;
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out.push_back('.');
        }
    }
}

namespace {

// The IPv4 address that ends an IPv6 address, from `pointer` on, into the two pieces from
// `piece_index`; both are left past what was read.
// @see https://url.spec.whatwg.org/#concept-ipv6-parser (step 6.5)
const char* parse_embedded_ipv4(std::string_view input, std::size_t& pointer, Ipv6Address& address,
                                std::size_t& piece_index) noexcept {
    const auto at_end = [&input, &pointer] { return pointer >= input.size(); };
    // The address needs two pieces, so 6 is the last index at which it can start.
    if (piece_index > 6) {
        return "invalid IPv6 address: embedded IPv4 address in the wrong place";
    }
    int numbers_seen = 0;
    while (!at_end()) {
        if (numbers_seen > 0) {
            // Anything but a dot after a number is an error, and so is anything at all after the
            // fourth number. Success therefore means that the input was read to its end.
            if (input[pointer] == '.' && numbers_seen < 4) {
                ++pointer;
            } else {
                return "invalid IPv6 address: malformed embedded IPv4 address";
            }
        }
        if (at_end() || !is_ascii_digit(input[pointer])) {
            return "invalid IPv6 address: malformed embedded IPv4 address";
        }
        // -1 stands for no digit read yet, which tells a first 0 from a leading one: "0" is
        // accepted, "01" is refused.
        int ipv4_piece = -1;
        while (!at_end() && is_ascii_digit(input[pointer])) {
            const int number = input[pointer] - '0';
            if (ipv4_piece == -1) {
                ipv4_piece = number;
            } else if (ipv4_piece == 0) {
                return "invalid IPv6 address: leading zero in embedded IPv4 address";
            } else {
                ipv4_piece = ipv4_piece * 10 + number;
            }
            // Tested after each digit, so a long run of digits stops at 2559 at the latest and
            // cannot overflow.
            if (ipv4_piece > 255) {
                return "invalid IPv6 address: embedded IPv4 number out of range";
            }
            ++pointer;
        }
        // Two numbers share one piece, the first in the high byte: 192 and then 168 give 0xC0A8.
        // This relies on the piece being zero beforehand, which parse_ipv6 ensures with its fill.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + static_cast<unsigned>(ipv4_piece));
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
            ++piece_index;
        }
    }
    if (numbers_seen != 4) {
        return "invalid IPv6 address: embedded IPv4 address too short";
    }
    return nullptr;
}

// The pieces read after "::" (from `compress` up to `piece_index`) moved to the end of the
// address, leaving the zeros "::" stands for before them.
// @see https://url.spec.whatwg.org/#concept-ipv6-parser (step 7)
void move_compressed_pieces(Ipv6Address& address, std::size_t piece_index, std::size_t compress) noexcept {
    // Works from the last piece backwards so that overlapping ranges come out right. "1::2"
    // arrives as 1, 0, 2 with compress 2 and piece_index 3; one swap moves the 2 to index 7 and
    // leaves zeros between.
    std::size_t swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
        std::swap(address[piece_index], address[compress + swaps - 1]);
        --piece_index;
        --swaps;
    }
}

}  // namespace

// Takes the text without brackets. On failure the address may be partly filled, so callers must
// not use it then.
const char* parse_ipv6(std::string_view input, Ipv6Address& address) noexcept {
    address.fill(0);
    std::size_t piece_index = 0;
    std::size_t compress = 0;
    bool has_compress = false;
    std::size_t pointer = 0;
    const auto at_end = [&input, &pointer] { return pointer >= input.size(); };

    // A leading "::" is handled apart because the loop expects the first colon of a pair to have
    // been consumed by the piece before it. One zero piece is counted for it.
    if (!input.empty() && input[0] == ':') {
        if (input.size() < 2 || input[1] != ':') {
            return "invalid IPv6 address: lone leading ':'";
        }
        pointer = 2;
        piece_index = 1;
        compress = 1;
        has_compress = true;
    }
    while (!at_end()) {
        if (piece_index == 8) {
            return "invalid IPv6 address: too many pieces";
        }
        // The separator after a piece is already consumed, so a colon at this place is the second
        // one of "::". A second "::" would leave the number of zeros undecided.
        if (input[pointer] == ':') {
            if (has_compress) {
                return "invalid IPv6 address: more than one '::'";
            }
            ++pointer;
            ++piece_index;
            compress = piece_index;
            has_compress = true;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Stops after four digits; in "12345" the fifth digit is then found where a separator
        // belongs and is refused.
        while (length < 4 && !at_end() && is_hex_digit(input[pointer])) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
            ++pointer;
            ++length;
        }
        if (!at_end() && input[pointer] == '.') {
            // An IPv4 address in the last two pieces ends the input.
            if (length == 0) {
                return "invalid IPv6 address: empty embedded IPv4 address";
            }
            // The digits were read as hexadecimal before the dot showed up, so they are given back
            // to be read again as decimal.
            pointer -= length;
            if (const char* error = parse_embedded_ipv4(input, pointer, address, piece_index)) {
                return error;
            }
            break;
        }
        if (!at_end() && input[pointer] == ':') {
            ++pointer;
            // A single colon at the end announces a piece that never comes. In "1::" the second
            // colon is still ahead at this point, so that form passes.
            if (at_end()) {
                return "invalid IPv6 address: trailing ':'";
            }
        } else if (!at_end()) {
            return "invalid IPv6 address: unexpected code point";
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // With "::" any smaller number of pieces is filled up with zeros; without it all eight must
    // have been written.
    if (has_compress) {
        move_compressed_pieces(address, piece_index, compress);
    } else if (piece_index != 8) {
        return "invalid IPv6 address: too few pieces";
    }
    return nullptr;
}

void serialize_ipv6(const Ipv6Address& address, std::string& out) {
    // The first longest run of two or more zero pieces is written as "::".
    std::size_t compress = address.size();
    // Starting at 1 means that a single zero piece is never shortened. If no longer run exists,
    // compress stays one past the end and matches no index below.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < address.size();) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < address.size() && address[end] == 0) {
            ++end;
        }
        // The strict comparison keeps the first of two equally long runs.
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }
    constexpr char HEX[] = "0123456789abcdef";
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i == compress) {
            // A piece before the run has already written its own colon, so one more completes the
            // pair; at the very start both are needed.
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned nibble = (piece >> shift) & 0xF;
            // Leading zeros are skipped, but the last digit is written regardless, so a zero piece
            // gives "0" and 0x0db8 gives "db8".
            if (nibble != 0 || started || shift == 0) {
                out.push_back(HEX[nibble]);
                started = true;
            }
        }
        if (i != 7) {
            out.push_back(':');
        }
    }
}

const char* parse_host(std::string_view input, bool is_opaque, Host& out) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) {
            return "invalid host: IPv6 address without closing ']'";
        }
        Ipv6Address address{};
        if (const char* error = parse_ipv6(input.substr(1, input.size() - 2), address)) {
            return error;
        }
        out.kind = HostKind::IPv6;
        out.text.clear();
        out.text.push_back('[');
        serialize_ipv6(address, out.text);
        out.text.push_back(']');
        return nullptr;
    }
    if (is_opaque) {
        // @see https://url.spec.whatwg.org/#concept-opaque-host-parser
        if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) {
            return "invalid host: forbidden host code point";
        }
        out.text.clear();
        percent_encode_append(out.text, input, EncodeSet::C0Control);
        // An opaque host may be empty and then has a kind of its own.
        out.kind = out.text.empty() ? HostKind::Empty : HostKind::Opaque;
        return nullptr;
    }

    // Percent-decode, then read the bytes as UTF-8 with U+FFFD for what is not; both
    // steps are skipped when they would change nothing.
    std::string decoded;
    // A view that moves from the input to decoded and then to repaired. Both strings are declared
    // outside their blocks because the view still points into them when domain_to_ascii runs.
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
        decoded = percent_decode(input);
        domain = decoded;
    }
    std::string repaired;
    if (valid_utf8_prefix(domain) != domain.size()) {
        append_utf8_with_replacement(repaired, domain);
        domain = repaired;
    }

    std::string ascii;
    if (const char* error = domain_to_ascii(domain, ascii)) {
        return error;
    }
    // The test needs the converted text, since an address can be hidden by encoding: "127.0.0.%31"
    // looks like an IPv4 address only after decoding. Once it answers true, a failure in
    // parse_ipv4 rejects the host, with no way back to a domain.
    if (ends_in_a_number(ascii)) {
        std::uint32_t address = 0;
        if (const char* error = parse_ipv4(ascii, address)) {
            return error;
        }
        out.kind = HostKind::IPv4;
        out.text.clear();
        serialize_ipv4(address, out.text);
        return nullptr;
    }
    out.kind = HostKind::Domain;
    out.text = std::move(ascii);
    return nullptr;
}

}  // namespace orvanta::url::detail
