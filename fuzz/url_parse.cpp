// The URL parser: whatever it accepts serialises to text that parses back to the same URL,
// every host comes out ASCII, and the getters agree with the serialisation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "url/url.h"

using namespace orvanta;

namespace {

// The first byte picks a base (or none); the rest is the input.
constexpr std::array<std::string_view, 6> BASES = {
    "https://app.orvanta.com/projeler/42?tab=notes#top",
    "http://user:pass@example.com:8080/a/b/c",
    "file:///home/user/file.txt",
    "orvanta://projeler/42",
    "data:text/plain,hello",
    "https://[::1]/x",
};

void check(const url::Url& parsed) {
    const std::string href = parsed.href();
    fuzz::require(fuzz::is_ascii(parsed.host_text()), "host is not ASCII", href);
    fuzz::require(fuzz::is_ascii(href.substr(0, parsed.scheme().size())), "scheme is not ASCII", href);

    Result<url::Url> again = url::parse(href);
    fuzz::require(again.ok(), "serialisation does not parse", href);
    fuzz::require(again->href() == href, "serialisation does not re-parse to itself", href);
    fuzz::require(*again == parsed, "re-parsed URL differs in its components", href);

    // The getters are pieces of the serialisation.
    fuzz::require(href.starts_with(parsed.protocol()), "protocol is not the start of href", href);
    if (parsed.has_host()) {
        fuzz::require(href.find(parsed.host()) != std::string::npos, "host is not in href", href);
    }
    fuzz::require(href.ends_with(parsed.hash()), "hash is not the end of href", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pick = data[0] % (BASES.size() + 1);
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    Result<url::Url> parsed = pick == BASES.size() ? url::parse(input) : url::parse(input, BASES[pick]);
    if (parsed) check(*parsed);

    // domain to ASCII on its own: an accepted domain is ASCII.
    if (Result<std::string> ascii = url::domain_to_ascii(input)) {
        fuzz::require(fuzz::is_ascii(*ascii), "domain to ASCII gave a non-ASCII domain", *ascii);
    }
    return 0;
}
