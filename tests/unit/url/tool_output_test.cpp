// orvanta-url must answer every urltestdata.json case exactly as the data expects: the
// request goes in as the JSON line a user would type, and the answer is compared as the
// JSON object the tool prints, keys and their order included.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url_json.h"
#include "wpt_data.h"

namespace orvanta::tools {
namespace {

// Feeds request lines to answer_line and checks the JSON it returns. Three of the tests compare
// dumped text and not values, because that also checks the order of the keys; these names are
// therefore listed in the order the tool prints them. The data-driven test drops the shell's own
// fields, which the table test after it checks, and the last two tests cover a missing base and
// malformed requests.
constexpr const char* ANSWER_KEYS[] = {"href",     "protocol", "username", "password", "host",
                                       "hostname", "port",     "pathname", "search",   "hash"};

TEST(OrvantaUrlTool, AnswersEveryUrlTestDataCaseAsExpected) {
    const nlohmann::json tests = url::testing::load_wpt_file("urltestdata.json");
    int ran = 0;
    for (const nlohmann::json& test : tests) {
        if (test.is_string()) {
            continue;
        }
        ++ran;
        // Plain nlohmann::json sorts its keys, so base comes before input in this line; a null
        // base is passed on as null.
        const std::string line = nlohmann::json{{"input", test.at("input")}, {"base", test.at("base")}}.dump();
        SCOPED_TRACE(line);
        Json expected;
        // A missing "failure" key reads as false, so only cases marked as failures come here, and
        // their whole answer must be that one key.
        if (test.value("failure", false)) {
            expected = Json{{"failure", true}};
        } else {
            for (const char* key : ANSWER_KEYS) {
                expected[key] = test.at(key).get<std::string>();
            }
        }
        const url::testing::ExactCopy copy(line);
        Json answer = answer_line(copy.view());
        // The shell's own fields have their table below; here the URL API's getters count.
        answer.erase("class");
        // Erasing a key that is absent does nothing, so answers without a route need no check
        // first.
        answer.erase("route");
        EXPECT_EQ(answer.dump(), expected.dump());
    }
    EXPECT_GT(ran, 0);
}

TEST(OrvantaUrlTool, SaysWhereTheShellWouldSendTheUrlAndWhichRouteADeepLinkTakes) {
    struct Case {
        std::string_view input;
        std::string_view verdict;
        std::optional<std::string_view> route;
    };
    const Case cases[] = {
        {"https://APP.orvanta.com:443/projeler", "InWindow", std::nullopt},
        {"https://player.vimeo.com/video/1", "InWindow", std::nullopt},
        {"about:blank", "InWindow", std::nullopt},
        {"http://app.orvanta.com/projeler", "SystemBrowser", std::nullopt},
        {"https://app.orvanta.com./projeler", "SystemBrowser", std::nullopt},
        {"https://evil.app.orvanta.com/", "SystemBrowser", std::nullopt},
        {"mailto:destek@orvanta.com", "SystemBrowser", std::nullopt},
        {"ftp://app.orvanta.com/", "Refused", std::nullopt},
        {"orvanta://projeler/42?tab=notes#x", "Refused", "/projeler/42?tab=notes"},
        {"orvanta:projeler/42", "Refused", "projeler/42"},
        {"orvanta://projeler?", "Refused", "/projeler?"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.input));
        const Json answer = answer_line(Json{{"input", test.input}}.dump());
        EXPECT_EQ(answer.value("class", ""), test.verdict);
        if (test.route) {
            EXPECT_EQ(answer.value("route", "<none>"), *test.route);
        } else {
            EXPECT_FALSE(answer.contains("route"));
        }
    }
}

TEST(OrvantaUrlTool, BaseIsOptional) {
    EXPECT_EQ(answer_line(R"({"input": "https://app.orvanta.com/projeler?x=1#y"})").dump(),
              R"({"href":"https://app.orvanta.com/projeler?x=1#y","protocol":"https:","username":"",)"
              R"("password":"","host":"app.orvanta.com","hostname":"app.orvanta.com","port":"",)"
              R"("pathname":"/projeler","search":"?x=1","hash":"#y","class":"InWindow"})");
    // A path alone needs a base to resolve against, and null counts as having none.
    EXPECT_EQ(answer_line(R"({"input": "/projeler", "base": null})").dump(), R"({"failure":true})");
}

TEST(OrvantaUrlTool, MalformedLineGivesAnErrorNotACrash) {
    struct Case {
        std::string_view line;
        std::string_view error;
    };
    const Case cases[] = {
        {"", "not a JSON text (or not UTF-8)"},
        {"https://app.orvanta.com/", "not a JSON text (or not UTF-8)"},
        {R"({"input": "x")", "not a JSON text (or not UTF-8)"},
        {"{\"input\": \"\xFF\"}", "not a JSON text (or not UTF-8)"},
        {R"(["https://x/"])", "expected a JSON object"},
        {R"({"base": "https://x/"})", "\"input\" must be a string"},
        {R"({"input": 42})", "\"input\" must be a string"},
        {R"({"input": "a", "base": 1})", "\"base\" must be a string or null"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(test.line)));
        const url::testing::ExactCopy copy(test.line);
        const Json answer = answer_line(copy.view());
        // The error key tells a malformed request from a well-formed one whose URL does not parse,
        // which is answered with failure alone.
        EXPECT_EQ(answer.dump(), Json({{"failure", true}, {"error", test.error}}).dump());
    }
}

}  // namespace
}  // namespace orvanta::tools
