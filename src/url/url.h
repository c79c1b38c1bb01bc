#pragma once
// A URL value as the WHATWG URL Standard defines it, with its parser and serialiser.
// No Qt, no exceptions: a failed parse is a value with a description.
// @see https://url.spec.whatwg.org/#concept-url

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvanta::url {

// @see https://url.spec.whatwg.org/#concept-host
enum class HostKind {
    None,    // the URL's host is null
    Empty,   // the empty host ("file:///x")
    Domain,  // an ASCII domain, already through domain-to-ASCII
    IPv4,
    IPv6,
    Opaque,  // the host of a non-special URL, percent-encoded
};

class Url {
public:
    // --- Components (https://url.spec.whatwg.org/#url-representation) ---
    const std::string& scheme() const noexcept { return scheme_; }        // lower case, no ':'
    const std::string& username() const noexcept { return username_; }    // percent-encoded
    const std::string& password() const noexcept { return password_; }    // percent-encoded
    HostKind host_kind() const noexcept { return host_kind_; }
    bool has_host() const noexcept { return host_kind_ != HostKind::None; }
    // The host serialised (IPv6 in brackets); empty for HostKind::None and HostKind::Empty.
    const std::string& host_text() const noexcept { return host_; }
    // None when no port is written or the written port is the scheme's default.
    std::optional<std::uint16_t> port_number() const noexcept { return port_; }
    bool has_opaque_path() const noexcept { return opaque_path_; }
    // For an opaque path, the one path string; otherwise the segments.
    const std::vector<std::string>& path_segments() const noexcept { return path_; }
    const std::optional<std::string>& query() const noexcept { return query_; }        // without '?'
    const std::optional<std::string>& fragment() const noexcept { return fragment_; }  // without '#'
    bool is_special() const noexcept;

    // --- The URL API's getters (https://url.spec.whatwg.org/#urlutils-members) ---
    std::string href() const;      // the URL serialiser
    std::string protocol() const;  // scheme + ":"
    std::string host() const;      // host, and ":" port when there is one
    std::string hostname() const;  // host only
    std::string port() const;      // "" or the decimal port
    std::string pathname() const;  // the URL path serialiser
    std::string search() const;    // "" or "?" + query (empty query gives "")
    std::string hash() const;      // "" or "#" + fragment (empty fragment gives "")
    std::string origin() const;    // the ASCII serialisation of the origin, "null" when opaque

    friend bool operator==(const Url&, const Url&) = default;

private:
    friend class Parser;
    std::string scheme_;
    std::string username_;
    std::string password_;
    HostKind host_kind_ = HostKind::None;
    std::string host_;
    std::optional<std::uint16_t> port_;
    bool opaque_path_ = false;
    std::vector<std::string> path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// The basic URL parser with no state override.
// @see https://url.spec.whatwg.org/#concept-basic-url-parser
Result<Url> parse(std::string_view input, const Url* base = nullptr);
// Parses base first; a base that fails to parse fails the whole call.
Result<Url> parse(std::string_view input, std::string_view base);

// domain to ASCII with beStrict = false, through ICU's UTS #46. domain is UTF-8 and not
// percent-decoded; ill-formed UTF-8 reads as U+FFFD, which IDNA rejects.
// @see https://url.spec.whatwg.org/#concept-domain-to-ascii
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace orvanta::url
