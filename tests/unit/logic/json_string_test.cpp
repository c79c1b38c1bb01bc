/*
 * Checks that json_string_literal turns text into one double-quoted JSON string. A table fixes the
 * exact output for ordinary and awkward input, a loop covers the control characters below 0x20,
 * and a last test parses the literals with nlohmann::json and compares the result with the input.
 * The first two catch a changed spelling, the last a changed meaning.
 */
#include "common/json_string.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

TEST(JsonStringLiteral, EscapesWhatTheGrammarRequiresAndNothingElse) {
    struct Case {
        std::string_view input;
        std::string_view literal;
    };
    // Only the quote and the backslash gain an escape here. The two characters \" become four
    // between the outer quotes: a doubled backslash, then an escaped quote. Slashes, 0x7f and
    // UTF-8 bytes, U+2028 among them, pass through unchanged.
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\path\to)", R"("C:\\path\\to")"},
        {R"(\")", R"("\\\"")"},
        {"https://app.orvanta.com/api/x?a=1&b=2", R"("https://app.orvanta.com/api/x?a=1&b=2")"},
        {"'single' `back`", R"("'single' `back`")"},
        {"</script><script>", R"("</script><script>")"},
        {"\x7f", "\"\x7f\""},
        {"\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F\xC3\xBC \xE2\x80\xA6 \xE2\x80\xA8 \xF0\x9F\x98\x80",
         "\"\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F\xC3\xBC \xE2\x80\xA6 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(json_string_literal(c.input), c.literal);
    }
}

TEST(JsonStringLiteral, EscapesEveryControlCharacter) {
    for (int code = 0; code < 0x20; ++code) {
        SCOPED_TRACE(code);
        const std::string input(1, static_cast<char>(code));
        std::string expected;
        switch (code) {
            case 0x08: expected = R"(\b)"; break;
            case 0x09: expected = R"(\t)"; break;
            case 0x0a: expected = R"(\n)"; break;
            case 0x0c: expected = R"(\f)"; break;
            case 0x0d: expected = R"(\r)"; break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                expected = R"(\u00)";
                expected.push_back(hex[code >> 4]);
                expected.push_back(hex[code & 0xf]);
            }
        }
        EXPECT_EQ(json_string_literal(input), "\"" + expected + "\"");
    }
    // The length is given because a view built from the bare literal would end at the zero byte.
    EXPECT_EQ(json_string_literal(std::string_view("a\0b", 3)), R"("a\u0000b")");
    EXPECT_EQ(json_string_literal("\x1b[31m"), R"("\u001b[31m")");
}

// An independent JSON parser must read the literal back as one string equal to the input: no
// input can end the literal early and leave the rest to run as script.
TEST(JsonStringLiteral, ReadsBackAsOneStringEqualToItsInput) {
    const std::string inputs[] = {
        R"(");alert("gotcha");(")",
        R"(\";alert("gotcha");//)",
        "\"+alert(\"gotcha\")+\"",
        "line\nbreak\r\n\tand\x01\x1f controls",
        R"(\\\\"\\"\)",
        "https://app.orvanta.com/api/x?q=a\\b&r=\"c\"",
        "\xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x98\x80",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string literal = json_string_literal(input);
        // parse throws on anything left after the first value, so a literal that ended early would
        // fail here.
        const nlohmann::json parsed = nlohmann::json::parse(literal);
        ASSERT_TRUE(parsed.is_string());
        EXPECT_EQ(parsed.get<std::string>(), input);
    }
}

}  // namespace
}  // namespace orvanta
