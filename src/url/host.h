#pragma once
// The host parser and its helpers, for the URL parser. Internal to the module: these
// report a failure as a static description (nullptr when they succeed), so that the hot
// path builds no error strings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/url.h"

namespace orvanta::url::detail {

struct Host {
    HostKind kind = HostKind::None;
    std::string text;  // serialised; IPv6 in brackets
};

// @see https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(char ch) noexcept {
    switch (ch) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// @see https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(char ch) noexcept {
    const auto byte = static_cast<unsigned char>(ch);
    return is_forbidden_host_code_point(ch) || byte <= 0x1F || ch == '%' || byte == 0x7F;
}

// The host parser. input is the text between the authority's delimiters, tabs and newlines
// already removed; it must not be empty unless is_opaque.
// @see https://url.spec.whatwg.org/#concept-host-parser
const char* parse_host(std::string_view input, bool is_opaque, Host& out);

// domain to ASCII with beStrict = false. out receives the ASCII domain on success.
// @see https://url.spec.whatwg.org/#concept-domain-to-ascii
const char* domain_to_ascii(std::string_view domain, std::string& out);

// @see https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view domain) noexcept;

// @see https://url.spec.whatwg.org/#concept-ipv4-parser
const char* parse_ipv4(std::string_view input, std::uint32_t& out) noexcept;
// @see https://url.spec.whatwg.org/#concept-ipv4-serializer
void serialize_ipv4(std::uint32_t address, std::string& out);

using Ipv6Address = std::array<std::uint16_t, 8>;
// input without the brackets.
// @see https://url.spec.whatwg.org/#concept-ipv6-parser
const char* parse_ipv6(std::string_view input, Ipv6Address& out) noexcept;
// Appends the address without brackets.
// @see https://url.spec.whatwg.org/#concept-ipv6-serializer
void serialize_ipv6(const Ipv6Address& address, std::string& out);

}  // namespace orvanta::url::detail
