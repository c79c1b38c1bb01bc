// The command line a program is started with, as the shell reads it: the wide command line
// split by Windows' own rules, each argument in UTF-8. Checked through a real process start,
// since the rules belong to the start (how the starter quoted) and to the system's splitting.

#include "support.h"

namespace orvanta::platform {
namespace {

using namespace testing;

class CommandLineTest : public TempFolderTest {};

TEST_F(CommandLineTest, EachArgumentArrivesWholeInUtf8) {
    const fs::path log = root_ / "arguments.log";
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANTA_STANDIN_LOG", log.c_str()));
    const std::wstring program = L"\"" + standin_path().wstring() + L"\"";
    struct Case {
        std::wstring tail;  // after the program
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        // As Windows hands a link to a handler registered with "%1".
        {L"\"orvanta://projeler/42?tab=notlar\u0131\"", {"orvanta://projeler/42?tab=notlar\u0131"}},
        {L"orvanta://projeler/42", {"orvanta://projeler/42"}},
        {L"\"a b\" \u00E7\u011F\u0131\u015F \u00D6\u00DC\u0130", {"a b", "\u00E7\u011F\u0131\u015F", "\u00D6\u00DC\u0130"}},
        // Quotes inside an argument and backslashes before a quote, by Windows' rules.
        {L"\"say \\\"merhaba\\\"\" a\\\\\\\"b C:\\Kullan\u0131c\u0131lar\\ \"\"",
         {"say \"merhaba\"", "a\\\"b", "C:\\Kullan\u0131c\u0131lar\\", ""}},
        // Beyond the Basic Multilingual Plane: a surrogate pair in, four UTF-8 bytes out.
        {L"\U0001F600", {"\U0001F600"}},
    };
    std::vector<std::vector<std::string>> expected;
    for (const Case& c : cases) {
        Child child(program + L" " + c.tail, false);
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.wait(20000), 0u);
        expected.push_back(c.arguments);
    }
    EXPECT_EQ(recorded(log, expected.size()), expected);
}

// In this process too, the program path comes first.
TEST(CommandLine, TheFirstArgumentIsTheProgram) {
    char name[] = "ignored";
    char* argv[] = {name, nullptr};
    const std::vector<std::string> arguments = command_line_arguments(1, argv);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(fs::path(widen(arguments[0])).filename(), "platform_tests.exe");
}

}  // namespace
}  // namespace orvanta::platform
