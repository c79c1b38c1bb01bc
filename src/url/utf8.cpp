#include "url/utf8.h"

namespace orvanta::url {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at input[pos], or 0 when the bytes there are
// ill-formed; then *bad_length is the length of the maximal subpart to replace. The bounds
// for the second byte are those of the Encoding Standard's decoder, which reject overlong
// forms, surrogates and code points above U+10FFFF.
std::size_t sequence_length(std::string_view input, std::size_t pos, std::size_t* bad_length) noexcept {
    const auto lead = static_cast<unsigned char>(input[pos]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) {
            lower = 0xA0;
        } else if (lead == 0xED) {
            upper = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) {
            lower = 0x90;
        } else if (lead == 0xF4) {
            upper = 0x8F;
        }
    } else {
        *bad_length = 1;
        return 0;
    }
    for (std::size_t seen = 1; seen <= needed; ++seen) {
        if (pos + seen >= input.size()) {
            *bad_length = seen;
            return 0;
        }
        const auto byte = static_cast<unsigned char>(input[pos + seen]);
        if (byte < lower || byte > upper) {
            // The offending byte is not consumed: the decoder reads it again as a new start.
            *bad_length = seen;
            return 0;
        }
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view input) noexcept {
    std::size_t pos = 0;
    while (pos < input.size()) {
        if (static_cast<unsigned char>(input[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = sequence_length(input, pos, &bad);
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return pos;
}

void append_utf8_with_replacement(std::string& out, std::string_view input) {
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t bad = 0;
        const std::size_t length = sequence_length(input, pos, &bad);
        if (length == 0) {
            out.append(REPLACEMENT_CHARACTER);
            pos += bad;
        } else {
            out.append(input.data() + pos, length);
            pos += length;
        }
    }
}

}  // namespace orvanta::url
