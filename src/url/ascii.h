#pragma once
// ASCII classification for the URL module. The parser works on UTF-8 bytes and only ever
// branches on ASCII, so these take a byte and never consult the locale (unlike <cctype>).

#include <string>
#include <string_view>

namespace orvanta::url {

constexpr bool is_ascii_digit(char ch) noexcept { return ch >= '0' && ch <= '9'; }
constexpr bool is_ascii_alpha(char ch) noexcept {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}
constexpr bool is_ascii_alphanumeric(char ch) noexcept { return is_ascii_alpha(ch) || is_ascii_digit(ch); }
constexpr bool is_hex_digit(char ch) noexcept {
    return is_ascii_digit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}
constexpr char to_ascii_lower(char ch) noexcept {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}
// Only meaningful for is_hex_digit(ch).
constexpr int hex_value(char ch) noexcept {
    if (is_ascii_digit(ch)) {
        return ch - '0';
    }
    return to_ascii_lower(ch) - 'a' + 10;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Upper-case hex, as the standard writes percent-encoded bytes.
inline void append_percent_encoded(std::string& out, unsigned char byte) {
    constexpr char HEX[] = "0123456789ABCDEF";
    const char encoded[3] = {'%', HEX[byte >> 4], HEX[byte & 0x0F]};
    out.append(encoded, 3);
}

}  // namespace orvanta::url
