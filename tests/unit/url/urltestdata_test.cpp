// Every case of the Web Platform Tests' urltestdata.json: failure where the data says so,
// otherwise every getter the data lists, as new URL(input, base) would give them.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "url/url.h"
#include "wpt_data.h"

namespace orvanta::url {
namespace {

using testing::ExactCopy;
using testing::load_wpt_file;

struct Getter {
    const char* key;
    std::string (*get)(const Url&);
};

// The getters of the URL API, named as the data names them.
constexpr Getter GETTERS[] = {
    {"href", [](const Url& url) { return url.href(); }},
    {"origin", [](const Url& url) { return url.origin(); }},
    {"protocol", [](const Url& url) { return url.protocol(); }},
    {"username", [](const Url& url) { return url.username(); }},
    {"password", [](const Url& url) { return url.password(); }},
    {"host", [](const Url& url) { return url.host(); }},
    {"hostname", [](const Url& url) { return url.hostname(); }},
    {"port", [](const Url& url) { return url.port(); }},
    {"pathname", [](const Url& url) { return url.pathname(); }},
    {"search", [](const Url& url) { return url.search(); }},
    {"hash", [](const Url& url) { return url.hash(); }},
};

// Parses as the URL constructor does: a base that fails to parse fails the whole call.
// Input and base are exact-size copies, so that a read past either end is caught.
Result<Url> parse_case(const nlohmann::json& test) {
    const ExactCopy input(test.at("input").get<std::string>());
    if (test.at("base").is_null()) {
        return parse(input.view());
    }
    const ExactCopy base_text(test.at("base").get<std::string>());
    const Result<Url> base = parse(base_text.view());
    if (!base) {
        return base.error();
    }
    return parse(input.view(), &base.value());
}

TEST(UrlTestData, EveryCaseMatches) {
    const nlohmann::json tests = load_wpt_file("urltestdata.json");
    int ran = 0;
    for (const nlohmann::json& test : tests) {
        if (test.is_string()) {
            continue;  // a section comment
        }
        ++ran;
        SCOPED_TRACE("input: " + test.at("input").dump() + ", base: " + test.at("base").dump());
        const Result<Url> parsed = parse_case(test);
        if (test.value("failure", false)) {
            EXPECT_FALSE(parsed.ok()) << "parsed as " << (parsed.ok() ? parsed->href() : std::string());
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << parsed.error().description;
        for (const Getter& getter : GETTERS) {
            if (test.contains(getter.key)) {
                EXPECT_EQ(getter.get(*parsed), test.at(getter.key).get<std::string>()) << getter.key;
            }
        }
    }
    std::cout << "[   DATA   ] urltestdata.json: " << ran << " cases run, none skipped\n";
    EXPECT_GT(ran, 0);
}

// The serialiser must write what the parser reads back unchanged; a URL that changed on a
// second trip would let a check on the first reading disagree with a later one.
TEST(UrlTestData, HrefParsesBackToTheSameUrl) {
    const nlohmann::json tests = load_wpt_file("urltestdata.json");
    for (const nlohmann::json& test : tests) {
        if (test.is_string() || test.value("failure", false)) {
            continue;
        }
        SCOPED_TRACE("input: " + test.at("input").dump() + ", base: " + test.at("base").dump());
        const Result<Url> parsed = parse_case(test);
        ASSERT_TRUE(parsed.ok()) << parsed.error().description;
        const std::string href = parsed->href();
        const ExactCopy copy(href);
        const Result<Url> again = parse(copy.view());
        ASSERT_TRUE(again.ok()) << again.error().description;
        EXPECT_EQ(again->href(), href);
        EXPECT_TRUE(*again == *parsed);
    }
}

}  // namespace
}  // namespace orvanta::url
