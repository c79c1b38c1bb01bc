// Domain to ASCII through ICU's UTS #46 implementation.

#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "url/ascii.h"
#include "url/host.h"
#include "url/utf8.h"

namespace orvanta::url {
namespace detail {
namespace {

struct UidnaCloser {
    void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// One instance for the process: ICU documents a UTS #46 object as immutable and safe to
// share between threads once opened. nullptr when ICU cannot open it (missing data).
const UIDNA* uts46() {
    static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Nontransitional processing, CheckBidi and CheckJoiners as the URL Standard sets
        // them; no UseSTD3ASCIIRules, since the forbidden domain code points are checked
        // afterwards instead.
        const std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
        UIDNA* idna = uidna_openUTS46(options, &status);
        if (U_FAILURE(status)) {
            idna = nullptr;
        }
        return std::unique_ptr<UIDNA, UidnaCloser>(idna);
    }();
    return instance.get();
}

// What beStrict = false turns off: CheckHyphens and VerifyDnsLength. ICU checks them
// unconditionally and reports them among the other errors, so they are masked out.
constexpr std::uint32_t IGNORED_IDNA_ERRORS = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                              UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// For an ASCII domain in which no label starts with "xn--", UTS #46 ToASCII with these
// options amounts to lower-casing, as the URL Standard notes; that is nearly every host the
// shell sees, and it spares them the trip through ICU.
bool is_plain_ascii_domain(std::string_view domain) noexcept {
    std::size_t label_start = 0;
    for (std::size_t i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || domain[i] == '.') {
            if (starts_with_ignoring_ascii_case(domain.substr(label_start, i - label_start), "xn--")) {
                return false;
            }
            label_start = i + 1;
        } else if (static_cast<unsigned char>(domain[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

const char* icu_to_ascii(std::string_view domain, std::string& out) {
    const UIDNA* idna = uts46();
    if (idna == nullptr) {
        return "invalid domain: IDNA processing unavailable";
    }
    if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return "invalid domain: too long";
    }
    // Punycode rarely needs more than the UTF-8 length plus the "xn--" prefixes.
    out.resize(domain.size() + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info{};
        info.size = static_cast<std::int16_t>(sizeof(UIDNAInfo));
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                                   static_cast<std::int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) {
            return "invalid domain: IDNA processing failed";
        }
        if ((info.errors & ~IGNORED_IDNA_ERRORS) != 0) {
            return "invalid domain: rejected by IDNA";
        }
        out.resize(static_cast<std::size_t>(length));
        return nullptr;
    }
    return "invalid domain: IDNA processing failed";
}

}  // namespace

const char* domain_to_ascii(std::string_view domain, std::string& out) {
    if (is_plain_ascii_domain(domain)) {
        out.assign(domain);
        std::transform(out.begin(), out.end(), out.begin(), to_ascii_lower);
    } else if (const char* error = icu_to_ascii(domain, out)) {
        return error;
    }
    if (out.empty()) {
        return "invalid domain: empty";
    }
    if (std::any_of(out.begin(), out.end(), is_forbidden_domain_code_point)) {
        return "invalid domain: forbidden domain code point";
    }
    return nullptr;
}

}  // namespace detail

Result<std::string> domain_to_ascii(std::string_view domain) {
    std::string repaired;
    if (valid_utf8_prefix(domain) != domain.size()) {
        append_utf8_with_replacement(repaired, domain);
        domain = repaired;
    }
    std::string out;
    if (const char* error = detail::domain_to_ascii(domain, out)) {
        return make_error(error);
    }
    return out;
}

}  // namespace orvanta::url
