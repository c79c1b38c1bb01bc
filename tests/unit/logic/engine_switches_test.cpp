/*
 * Checks how the user's engine switches and the shell's own become one text. merge_engine_switches
 * starts from the environment variable or, if that is not set, from the command line after the
 * marker, and appends the shell's switches that the user has not already decided.
 * split_engine_switches cuts a text into parts the way the engine reads it, and one test uses it
 * to read the merged text back. The last test searches the sources for words that would turn the
 * sandbox off.
 */
#include "toolkit/engine_switches.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvanta::toolkit {
namespace {

using Args = std::vector<std::string>;

// What the shell adds when the user gave nothing of the same kind.
const std::string OURS = "--site-per-process --disable-features=SpareRendererForSitePerProcess";

// An environment without a value means the variable is not set, which differs from an empty one.
// The first argument is the program's own name.
struct MergeCase {
    const char* what;
    std::optional<std::string> environment;
    Args arguments;
    std::string expected;
};

TEST(EngineSwitches, ShellSwitchesJoinTheUsers) {
    // With "--disable-features=A,B" given, "--site-per-process" is added first and then the list
    // again as "A,B,SpareRendererForSitePerProcess". "--disable-site-isolation-trials" keeps out
    // only "--site-per-process"; the features switch still comes. On the command line a part with
    // a blank is quoted as a whole, and a quote inside a part is removed, so A"B becomes AB.
    const MergeCase cases[] = {
        {"nothing given", std::nullopt, {"orvanta-desktop"}, OURS},
        {"the user's variable is kept as written, ours after it",
         "--proxy-server=http://127.0.0.1:8080  --ignore-certificate-errors",
         {"orvanta-desktop"},
         "--proxy-server=http://127.0.0.1:8080  --ignore-certificate-errors " + OURS},
        {"quoted parts stay quoted", R"(--user-agent="A B" --lang=tr)", {"orvanta-desktop"},
         R"(--user-agent="A B" --lang=tr )" + OURS},
        {"a switch the user already gave is not repeated", "--site-per-process --lang=tr", {"orvanta-desktop"},
         "--site-per-process --lang=tr --disable-features=SpareRendererForSitePerProcess"},
        {"the user's own features list is carried into ours", "--disable-features=A,B", {"orvanta-desktop"},
         "--disable-features=A,B --site-per-process --disable-features=A,B,SpareRendererForSitePerProcess"},
        {"the user's choice against isolation is kept, not overruled", "--disable-site-isolation-trials",
         {"orvanta-desktop"},
         "--disable-site-isolation-trials --disable-features=SpareRendererForSitePerProcess"},
        {"a set but blank variable", "   ", {"orvanta-desktop"}, OURS},
        {"set but empty", "", {"orvanta-desktop"}, OURS},
        {"the command line's switches move into the variable, blanks quoted", std::nullopt,
         {"orvanta-desktop", "orvanta://projeler", "--webEngineArgs", "--lang=tr", "--user-agent=A B"},
         R"(--lang=tr "--user-agent=A B" )" + OURS},
        {"the marker is matched in any case, as the engine does", std::nullopt,
         {"orvanta-desktop", "--webengineargs", "--lang=tr"}, "--lang=tr " + OURS},
        {"the program's own name is no marker", std::nullopt, {"--webEngineArgs", "--lang=tr"}, OURS},
        {"with the variable set the engine ignores the command line, and so does the merge", "--lang=en",
         {"orvanta-desktop", "--webEngineArgs", "--lang=tr"}, "--lang=en " + OURS},
        {"a quote in a command-line switch cannot leave the text open", std::nullopt,
         {"orvanta-desktop", "--webEngineArgs", R"(--user-agent=A"B)", "--lang=tr"}, "--user-agent=AB --lang=tr " + OURS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both branches must have the same optional type, hence the explicit conversion. The view
        // points into the case's own string, which outlives the call.
        const std::optional<std::string_view> environment =
            c.environment ? std::optional<std::string_view>(*c.environment) : std::nullopt;
        EXPECT_EQ(merge_engine_switches(environment, c.arguments, shell_engine_switches()), c.expected);
    }
}

TEST(EngineSwitches, ListSwitchesCarryTheUsersItems) {
    // The engine keeps only the last switch of a name, so an added list must repeat the user's.
    const std::array own{EngineSwitch{"--disable-features", "Extra", true, {}}};
    // For "--disable-features=A --disable-features=B" the added list is "B,Extra": A was already
    // overruled by the user's second switch and must not come back. Items are compared whole, so
    // "ExtraLong" does not count as "Extra". An empty list gives "Extra" without a leading comma.
    const MergeCase cases[] = {
        {"no list of the user's", "--lang=tr", {"p"}, "--lang=tr --disable-features=Extra"},
        {"the user's items first", "--disable-features=A,B", {"p"},
         "--disable-features=A,B --disable-features=A,B,Extra"},
        {"the last of the user's lists is the one that counts", "--disable-features=A --disable-features=B", {"p"},
         "--disable-features=A --disable-features=B --disable-features=B,Extra"},
        {"already in the user's list", "--disable-features=A,Extra", {"p"}, "--disable-features=A,Extra"},
        {"a name that only starts like the item", "--disable-features=ExtraLong", {"p"},
         "--disable-features=ExtraLong --disable-features=ExtraLong,Extra"},
        {"an empty list of the user's", "--disable-features=", {"p"},
         "--disable-features= --disable-features=Extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(merge_engine_switches(*c.environment, c.arguments, own), c.expected);
    }
}

// The user's text is normally kept as written, but with an open quote it is rebuilt from its
// parts: a part holding a blank is quoted whole and the others lose their quotes. Appending to the
// raw text would make the shell's switches part of the user's last value.
TEST(EngineSwitches, AQuoteTheUserLeftOpenSwallowsNothingOfOurs) {
    // The engine reads from an unclosed quote to the end as one part, blanks included; the
    // user's parts must come out as the engine reads the user's text alone, and ours on their own.
    const std::pair<const char*, std::string> cases[] = {
        {R"(--user-agent="A B)", R"("--user-agent=A B" )" + OURS},
        {R"(--lang=tr "--user-agent=A B)", R"(--lang=tr "--user-agent=A B" )" + OURS},
        {R"(--lang=tr ")", "--lang=tr " + OURS},
        {R"(")", OURS},
        {R"(--x="a b" --y="c)", R"("--x=a b" --y=c )" + OURS},
        {R"("--disable-site-isolation-trials)",
         "--disable-site-isolation-trials --disable-features=SpareRendererForSitePerProcess"},
        {R"(--disable-features=A --user-agent="x)",
         "--disable-features=A --user-agent=x --site-per-process --disable-features=A,SpareRendererForSitePerProcess"},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        const std::string merged = merge_engine_switches(given, Args{"orvanta-desktop"}, shell_engine_switches());
        EXPECT_EQ(merged, expected);
        // What the engine makes of the result: the user's parts first, unchanged, then ours.
        const std::vector<std::string> users = split_engine_switches(given);
        const std::vector<std::string> read = split_engine_switches(merged);
        // Empty parts are left out of the comparison because the merge writes nothing for them: a
        // lone quote gives just the shell's switches.
        std::vector<std::string> users_kept;
        for (const auto& part : users) {
            if (!part.empty()) users_kept.push_back(part);
        }
        // std::equal below reads as many parts from the merged side as the user has, so there must
        // be at least that many.
        ASSERT_GE(read.size(), users_kept.size());
        EXPECT_TRUE(std::equal(users_kept.begin(), users_kept.end(), read.begin()));
        // An even number of quotes means that none is left open at the end.
        EXPECT_EQ(std::count(merged.begin(), merged.end(), '"') % 2, 0);
    }
}

TEST(EngineSwitches, SplitsAsTheEngineDoes) {
    // A quote switches quoting on or off and is itself removed, and it does not end a part: a"b
    // c"d is the single part "ab cd". Runs of blanks outside quotes produce no empty parts, and
    // neither does a lone quote at the end.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"  a   b ", {"a", "b"}},
        {R"(--x="a b" c)", {"--x=a b", "c"}},
        {R"("--x=a b")", {"--x=a b"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"(a "b c)", {"a", "b c"}},
        {R"(a "b c" ")", {"a", "b c"}},
    };
    for (const auto& [text, parts] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(split_engine_switches(text), parts);
    }
}

// The sandbox is the user's to switch off (and a test machine's, as root), never the shell's.
TEST(EngineSwitches, NothingInTheShellTurnsTheSandboxOff) {
    // Written without leading dashes, as the words are searched for as substrings and so match in
    // any spelling around them.
    const char* const forbidden[] = {"no-sandbox", "disable-seccomp-filter-sandbox", "disable-namespace-sandbox",
                                     "disable-setuid-sandbox", "DISABLE_SANDBOX", "disable-gpu-sandbox",
                                     "no-zygote-sandbox"};
    for (const EngineSwitch& own : shell_engine_switches()) {
        for (const char* word : forbidden) EXPECT_EQ(own.name.find(word), std::string_view::npos) << own.name;
    }
    std::size_t files = 0;
    // Only "src" is searched. This test lies outside it, so its own list of words does not trip
    // the check. The whole text of a file counts, so a mention in a comment fails too.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(ORVANTA_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const char* word : forbidden) {
            EXPECT_EQ(text.str().find(word), std::string::npos) << entry.path() << " mentions " << word;
        }
    }
    // Guards against a folder without files, where the loop would check nothing and the test would
    // pass.
    EXPECT_GT(files, 0u) << "no sources found under " << ORVANTA_SOURCE_DIR;
}

}  // namespace
}  // namespace orvanta::toolkit
