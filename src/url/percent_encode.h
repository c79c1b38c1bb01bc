#pragma once
// Percent-encoding and -decoding with the URL Standard's encode sets. The parser uses these
// tables for every component; the rest of the shell uses them to build query strings and
// path segments that come out of the parser unchanged.
// @see https://url.spec.whatwg.org/#percent-encoded-bytes

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::url {

// Each set contains every byte above 0x7E, so a UTF-8 sequence is always encoded byte by
// byte; that is what "UTF-8 percent-encode" asks for.
enum class EncodeSet : std::uint8_t {
    // @see https://url.spec.whatwg.org/#c0-control-percent-encode-set
    C0Control,
    // @see https://url.spec.whatwg.org/#fragment-percent-encode-set
    Fragment,
    // @see https://url.spec.whatwg.org/#query-percent-encode-set
    Query,
    // @see https://url.spec.whatwg.org/#special-query-percent-encode-set
    SpecialQuery,
    // @see https://url.spec.whatwg.org/#path-percent-encode-set
    Path,
    // @see https://url.spec.whatwg.org/#userinfo-percent-encode-set
    Userinfo,
    // The set of encodeURIComponent(): safe for any one component, a query value included.
    // @see https://url.spec.whatwg.org/#component-percent-encode-set
    Component,
};

// Whether the byte is in the set. Constant time, no allocation.
bool in_encode_set(unsigned char byte, EncodeSet set) noexcept;

// Appends input to out with every byte of the set written as "%XX" (upper-case hex).
// The input is taken as bytes: UTF-8 text comes out as the standard encodes it, and stray
// non-UTF-8 bytes are encoded one by one rather than replaced.
// @see https://url.spec.whatwg.org/#string-utf-8-percent-encode
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set);
std::string percent_encode(std::string_view input, EncodeSet set);

// Turns every "%XX" with two hex digits into its byte and leaves any other '%' alone, as
// the standard does; the result may be any bytes, not necessarily UTF-8.
// @see https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input);

}  // namespace orvanta::url
