// What the shell reads from a Url beyond the WPT getters (host kind, numeric port, path
// segments), input the WPT data cannot hold (bytes that are not UTF-8), the failure
// descriptions the diagnostics print, and the public percent-encoding functions.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "url/percent_encode.h"
#include "url/url.h"
#include "wpt_data.h"

namespace orvanta::url {
namespace {

using testing::ExactCopy;

// Parses a heap copy that ends exactly at the last byte of the input, so a read past the end shows
// up under AddressSanitizer. The copy is freed on return, so the checks the callers make on the
// Url also touch freed memory if it kept a view into its input.
Result<Url> parse_exact(std::string_view input) {
    const ExactCopy copy(input);
    return parse(copy.view());
}

// Each row checks kind, text and has_host() together, because the host parser that applies depends
// on the scheme: foo and whatsapp take the opaque one, http and https the domain and IP address
// one.
TEST(UrlHost, KindAndTextFollowTheHostParser) {
    struct Case {
        std::string_view input;
        HostKind kind;
        std::string_view text;
    };
    // The last number of an IPv4 host fills all the bytes still open, so 0x7f.1 becomes 127.0.0.1.
    // An IPv4 tail in an IPv6 host is folded into two pieces: 192.0 gives c000 and 2.1 gives 201.
    // An opaque host is not percent-decoded, so %41b stays as written, and localhost in a file URL
    // becomes the empty host.
    const Case cases[] = {
        {"https://App.Orvanta.COM/projeler", HostKind::Domain, "app.orvanta.com"},
        {"https://xn--mnchen-3ya.de/", HostKind::Domain, "xn--mnchen-3ya.de"},
        {"https://münchen.de/", HostKind::Domain, "xn--mnchen-3ya.de"},
        {"http://192.168.0.1:8080/", HostKind::IPv4, "192.168.0.1"},
        {"http://0x7f.1/", HostKind::IPv4, "127.0.0.1"},
        {"http://[2001:DB8:0:0:0:0:0:1]/", HostKind::IPv6, "[2001:db8::1]"},
        {"http://[::ffff:192.0.2.1]/", HostKind::IPv6, "[::ffff:c000:201]"},
        {"whatsapp://send?text=hi", HostKind::Opaque, "send"},
        {"foo://%41b/", HostKind::Opaque, "%41b"},
        {"file:///home/user/a.pdf", HostKind::Empty, ""},
        {"file://localhost/etc", HostKind::Empty, ""},
        {"foo:///x", HostKind::Empty, ""},
        {"mailto:destek@orvanta.com", HostKind::None, ""},
        {"tel:+905551112233", HostKind::None, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.input));
        const Result<Url> url = parse_exact(test.input);
        // ASSERT leaves the whole test, not just this row: the checks below dereference url, which
        // holds no Url after a failure.
        ASSERT_TRUE(url.ok()) << url.error().description;
        EXPECT_EQ(url->host_kind(), test.kind);
        EXPECT_EQ(url->host_text(), test.text);
        EXPECT_EQ(url->has_host(), test.kind != HostKind::None);
    }
}

TEST(UrlPort, DefaultPortIsDroppedAndOthersKept) {
    struct Case {
        std::string_view input;
        std::optional<std::uint16_t> port;
    };
    // The port is compared as a number, so 0443 equals 443 and is dropped for https. A default
    // belongs to its scheme: 443 stays for http and ws, and foo has no default, so 80 stays. Port
    // 0 is a real value, distinct from the nullopt that an empty port gives.
    const Case cases[] = {
        {"https://app.orvanta.com:443/", std::nullopt},
        {"https://app.orvanta.com:0443/", std::nullopt},
        {"http://app.orvanta.com:443/", 443},
        {"wss://x:443/", std::nullopt},
        {"ws://x:443/", 443},
        {"ftp://x:21/", std::nullopt},
        {"foo://x:80/", 80},
        {"http://x:65535/", 65535},
        {"http://x:0/", 0},
        {"http://x:/", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.input));
        const Result<Url> url = parse_exact(test.input);
        ASSERT_TRUE(url.ok()) << url.error().description;
        EXPECT_EQ(url->port_number(), test.port);
    }
}

TEST(UrlPath, SegmentsAndOpaquePaths) {
    struct Case {
        std::string_view input;
        bool opaque;
        std::vector<std::string> segments;
    };
    const Case cases[] = {
        {"https://x/a/b/../c/./d", false, {"a", "c", "d"}},
        {"https://x/a/%2e%2E/b/", false, {"b", ""}},
        {"https://x", false, {""}},
        {"file:///C|/Users/../x", false, {"C:", "x"}},
        {"foo://h", false, {}},
        {"mailto:a@b.c?subject=x", true, {"a@b.c"}},
        {"sc:", true, {""}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.input));
        const Result<Url> url = parse_exact(test.input);
        ASSERT_TRUE(url.ok()) << url.error().description;
        EXPECT_EQ(url->has_opaque_path(), test.opaque);
        EXPECT_EQ(url->path_segments(), test.segments);
    }
}

// Bytes that are not UTF-8 read as U+FFFD, one per maximal ill-formed subsequence, as the
// Encoding Standard's decoder reads them.
TEST(UrlInput, IllFormedUtf8ReadsAsReplacementCharacters) {
    struct Case {
        std::string_view input;
        std::optional<std::string_view> href;  // nullopt: failure
    };
    // Each U+FFFD is written %EF%BF%BD. E2 82 is the start of a valid sequence, so it is replaced
    // once, but C0 can never start one, so C0 AF gives two. ED A0 80 would be a surrogate and F4
    // 90 80 80 lies above U+10FFFF; both break off after the first byte, so every byte counts
    // alone, three and four times.
    const Case cases[] = {
        {"https://x/\xFF", "https://x/%EF%BF%BD"},
        {"https://x/\xC0\xAF", "https://x/%EF%BF%BD%EF%BF%BD"},
        {"https://x/\xE2\x82", "https://x/%EF%BF%BD"},
        {"https://x/\xE2\x82?", "https://x/%EF%BF%BD?"},
        {"https://x/\xF0\x9F\x98x", "https://x/%EF%BF%BDx"},
        {"https://x/?q=\xED\xA0\x80", "https://x/?q=%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"https://x/#\xF4\x90\x80\x80", "https://x/#%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"foo://h\xFFst/", "foo://h%EF%BF%BDst/"},
        {"https://x/\xE2\x82\xAC", "https://x/%E2%82%AC"},
        // U+FFFD is not allowed in a domain, whether it came from raw or from encoded bytes.
        {"https://exa\xFFmple.com/", std::nullopt},
        {"https://exa%FFmple.com/", std::nullopt},
        {"\xFF", std::nullopt},
    };
    for (const Case& test : cases) {
        // PrintToString escapes the raw bytes, which keeps the trace readable for input that is
        // not valid UTF-8.
        SCOPED_TRACE(::testing::PrintToString(std::string(test.input)));
        const Result<Url> url = parse_exact(test.input);
        if (!test.href) {
            // The message is evaluated only when the expectation fails, that is when url does hold
            // a Url, so href() is not called on an error.
            EXPECT_FALSE(url.ok()) << url->href();
            continue;
        }
        ASSERT_TRUE(url.ok()) << url.error().description;
        EXPECT_EQ(url->href(), *test.href);
    }
    // The public domain function must refuse the same bytes when it is called without a URL around
    // them.
    EXPECT_FALSE(domain_to_ascii("exa\xFFmple.com").ok());
}

// The diagnostics print these, so each kind of failure must say what went wrong.
TEST(UrlFailure, DescriptionNamesTheProblem) {
    struct Case {
        std::string_view input;
        std::string_view description;
    };
    const Case cases[] = {
        {"app.orvanta.com/projeler", "missing scheme"},
        {"https://app.orvanta.com:65536/", "port out of range"},
        {"https://app.orvanta.com:99999999999999999999/", "port out of range"},
        {"https://app.orvanta.com:44a/", "invalid port"},
        {"https://user:pass@/", "missing host"},
        {"https://:443/", "missing host"},
        {"https://[::1/", "invalid host: IPv6 address without closing ']'"},
        {"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address: too many pieces"},
        {"https://1.2.3.256/", "invalid IPv4 address: number out of range"},
        {"https://1.2.3.4.5/", "invalid IPv4 address: more than four numbers"},
        {"https://a<b/", "invalid domain: forbidden domain code point"},
        {"https://\xC2\xAD/", "invalid domain: empty"},
        {"https://xn--a/", "invalid domain: rejected by IDNA"},
        {"foo://a<b/", "invalid host: forbidden host code point"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.input));
        const Result<Url> url = parse_exact(test.input);
        ASSERT_FALSE(url.ok()) << url->href();
        EXPECT_EQ(url.error().description, test.description);
    }
}

TEST(UrlFailure, BaseThatFailsFailsTheCall) {
    // The base's own description is kept behind a prefix, so the message tells which of the two
    // strings was at fault.
    const Result<Url> url = parse("/projeler", "not a url");
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().description, "invalid base URL: missing scheme");

    // Resolving drops the last segment of the base, ozet, and ".." then removes 42, so gorevler
    // lands directly under projeler.
    const Result<Url> relative = parse("../gorevler?durum=acik", "https://app.orvanta.com/projeler/42/ozet");
    ASSERT_TRUE(relative.ok()) << relative.error().description;
    EXPECT_EQ(relative->href(), "https://app.orvanta.com/projeler/gorevler?durum=acik");
}

TEST(PercentEncode, EachSetEncodesItsOwnCodePoints) {
    // Every printable ASCII code point that some set encodes, then a space, a C0 control,
    // DEL and a two-byte UTF-8 sequence.
    constexpr std::string_view SAMPLE = "\"#$%&'+,/:;<=>?@[\\]^`{|} \x01\x7F\xC3\xA4";
    struct Case {
        EncodeSet set;
        std::string_view encoded;
    };
    // Neighbouring rows differ in few characters: Fragment encodes the backtick but not #, Query
    // the reverse, and SpecialQuery adds the apostrophe. Only Component encodes the percent sign,
    // so text that already holds %41 keeps it under the other sets and becomes %2541 under
    // Component.
    const Case cases[] = {
        {EncodeSet::C0Control, "\"#$%&'+,/:;<=>?@[\\]^`{|} %01%7F%C3%A4"},
        {EncodeSet::Fragment, "%22#$%&'+,/:;%3C=%3E?@[\\]^%60{|}%20%01%7F%C3%A4"},
        {EncodeSet::Query, "%22%23$%&'+,/:;%3C=%3E?@[\\]^`{|}%20%01%7F%C3%A4"},
        {EncodeSet::SpecialQuery, "%22%23$%&%27+,/:;%3C=%3E?@[\\]^`{|}%20%01%7F%C3%A4"},
        {EncodeSet::Path, "%22%23$%&'+,/:;%3C=%3E%3F@[\\]%5E%60%7B|%7D%20%01%7F%C3%A4"},
        {EncodeSet::Userinfo,
         "%22%23$%&'+,%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%20%01%7F%C3%A4"},
        {EncodeSet::Component,
         "%22%23%24%25%26'%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%20%01%7F%C3%A4"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.set));
        EXPECT_EQ(percent_encode(SAMPLE, test.set), test.encoded);
    }
    EXPECT_EQ(percent_encode("AZaz09-._~!*()", EncodeSet::Component), "AZaz09-._~!*()");
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
    EXPECT_EQ(percent_decode("%E2%82%ac"), "\xE2\x82\xAC");
    EXPECT_EQ(percent_decode("100%"), "100%");
    EXPECT_EQ(percent_decode("%4"), "%4");
    // A broken escape is copied as it stands and decoding goes on after it, so the later %41 still
    // becomes A.
    EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
    // The expected string is built by length, since a "\0" literal would be read as empty.
    EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
    // An exact-size copy: "%4" at the very end must not read the byte after it.
    const ExactCopy tail("a%4");
    EXPECT_EQ(percent_decode(tail.view()), "a%4");
}

}  // namespace
}  // namespace orvanta::url
