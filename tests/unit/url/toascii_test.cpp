// Every case of the Web Platform Tests' toascii.json, twice: through domain_to_ascii, and
// as the host of "https://<input>/x" the way the suite's own toascii test reads it.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <string_view>

#include "url/url.h"
#include "wpt_data.h"

namespace orvanta::url {
namespace {

using testing::ExactCopy;
using testing::load_wpt_file;

// Sends the inputs of toascii.json through domain_to_ascii and, as a host, through parse, and
// requires both to give the data's output; a null output means that both must fail. Inputs listed
// in SKIPPED_WITH_ICU_72 take a branch of their own that demands the opposite, and they are
// counted apart from the cases that ran.
struct KnownIcuDifference {
    std::string_view input;
    std::string_view reason;
};

// Cases the installed ICU answers differently from the data. Each is still run, and must
// still differ: once ICU agrees, the entry has to go.
constexpr KnownIcuDifference SKIPPED_WITH_ICU_72[] = {
    {"1.\u064A",
     "ICU 72 applies RFC 5893 Bidi rule 1 to every label of a Bidi domain name, so the ASCII label "
     "\"1\" (first character a digit) fails with UIDNA_ERROR_BIDI; the data expects a digit-initial "
     "ASCII label before the right-to-left label to be accepted"},
};

// Matches the whole input byte for byte. The pointer leads into the constant table, so it stays
// valid; null means an ordinary case.
const KnownIcuDifference* known_difference(std::string_view input) {
    for (const KnownIcuDifference& known : SKIPPED_WITH_ICU_72) {
        if (known.input == input) {
            return &known;
        }
    }
    return nullptr;
}

TEST(ToAsciiData, EveryCaseMatches) {
    const nlohmann::json tests = load_wpt_file("toascii.json");
    int ran = 0;
    int skipped = 0;
    for (const nlohmann::json& test : tests) {
        if (test.is_string()) {
            continue;  // a comment
        }
        const std::string input = test.at("input").get<std::string>();
        const nlohmann::json& output = test.at("output");
        SCOPED_TRACE("input: " + test.at("input").dump());

        const ExactCopy domain(input);
        const Result<std::string> ascii = domain_to_ascii(domain.view());
        const ExactCopy href("https://" + input + "/x");
        const Result<Url> url = parse(href.view());

        if (const KnownIcuDifference* known = known_difference(input)) {
            ++skipped;
            std::cout << "[  SKIPPED ] toascii.json " << test.at("input").dump() << ": " << known->reason << "\n";
            // True only when both functions match the data: both fail for null, or both succeed
            // with the expected host. If just one of them has come round, the case still counts as
            // different and its entry stays.
            const bool agrees = output.is_null() ? !ascii.ok() && !url.ok()
                                                 : ascii.ok() && *ascii == output.get<std::string>() && url.ok() &&
                                                       url->hostname() == output.get<std::string>();
            EXPECT_FALSE(agrees) << "ICU now gives the expected answer: remove the case from SKIPPED_WITH_ICU_72";
            continue;
        }
        ++ran;

        if (output.is_null()) {
            EXPECT_FALSE(ascii.ok()) << "domain_to_ascii gave " << (ascii.ok() ? *ascii : std::string());
            EXPECT_FALSE(url.ok()) << "parsed as " << (url.ok() ? url->href() : std::string());
            continue;
        }
        const std::string expected = output.get<std::string>();
        // An assertion, because the next line reads the value, which a failed result does not
        // have. It also ends the test, so later cases are not run.
        ASSERT_TRUE(ascii.ok()) << ascii.error().description;
        EXPECT_EQ(*ascii, expected);
        ASSERT_TRUE(url.ok()) << url.error().description;
        EXPECT_EQ(url->host(), expected);
        EXPECT_EQ(url->hostname(), expected);
        EXPECT_EQ(url->pathname(), "/x");
        EXPECT_EQ(url->href(), "https://" + expected + "/x");
    }
    std::cout << "[   DATA   ] toascii.json: " << ran << " cases run, " << skipped << " skipped\n";
    // Without this, a data file that is empty or holds only comments would pass with nothing
    // tested.
    EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace orvanta::url
