// The message a second start hands to the running shell: one line that reads back as it was
// written, whatever the link holds, and everything else dropped with its reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/handover.h"

namespace orvanta::startup {
namespace {

// Encodes hand-overs and decodes them back, then feeds the decoder lines it must refuse. The first
// test strips the newline that encode_handover ends its line with before calling decode_handover,
// so the decoder gets the bare line. Both tests walk a table, and SCOPED_TRACE names the failing
// row by the start of its link or line.
TEST(Handover, ReadsBackWhatWasWrittenOnOneLine) {
    const std::vector<Handover> cases = {
        {"orvanta://projeler/42?tab=notlar\xc4\xb1", "gnome-shell/Orvanta/1234-5-host_TIME5678", 1765900000000},
        {"", "", 0},
        {"orvanta://x?q=\"quoted\"\n\u2028", "0a1b", -1},
        {std::string(4096, 'a'), "", 1},
    };
    for (const Handover& handover : cases) {
        SCOPED_TRACE(handover.link.substr(0, 40));
        const std::string line = encode_handover(handover);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        // The first newline found must also be the last byte, so the raw newline inside the third
        // link has to come out escaped; otherwise it would split the message in two.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        auto read = decode_handover(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(read) << read.error().description;
        EXPECT_EQ(*read, handover);
    }
}

TEST(Handover, AnythingElseIsDroppedWithItsReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not a JSON object"},
        {"orvanta://projeler/1", "not a JSON object"},
        {R"(["orvanta://projeler/1"])", "not a JSON object"},
        {R"({"link": "orvanta://x", "deadline_ms": 1})", "not a hand-over"},
        {R"({"link": 5, "activation_token": "", "deadline_ms": 1})", "not a hand-over"},
        {R"({"link": "", "activation_token": "", "deadline_ms": "soon"})", "not a hand-over"},
        {R"({"link": "", "activation_token": "", "deadline_ms": 1.5})", "not a hand-over"},
        {R"({"link": "", "activation_token": "", "deadline_ms": 1, "run": "rm -rf"})", "not a hand-over"},
        {R"({"link": "", "activation_token": "a b", "deadline_ms": 1})", "activation token"},
        {R"({"link": "", "activation_token": "a\u0000b", "deadline_ms": 1})", "activation token"},
        {std::string(MAX_HANDOVER_BYTES, 'x'), "longer than"},
    };
    for (const auto& [line, reason] : cases) {
        SCOPED_TRACE(line.substr(0, 60));
        auto read = decode_handover(line);
        ASSERT_FALSE(read);
        // The reason is matched as a substring, so a row needs only the words that tell its kind
        // of failure from the others, and the rest of the description may change.
        EXPECT_NE(read.error().description.find(reason), std::string::npos) << read.error().description;
    }
}

}  // namespace
}  // namespace orvanta::startup
