// The spelling languages the engine is asked for: only those the dictionary folder holds, in
// the user's order, whatever else lies in the folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/ops/spelling.h"

namespace orvanta::toolkit::ops {
namespace {

using Names = std::vector<std::string>;

TEST(SpellingLanguages, OnlyTheShellsLanguagesWithADictionaryInTheUsersOrder) {
    const struct {
        const char* what;
        bool english_user;
        Names files;
        Names expected;
    } cases[] = {
        {"both, a Turkish user", false, {"en-US.bdic", "tr-TR.bdic"}, {"tr-TR", "en-US"}},
        {"both, an English user", true, {"tr-TR.bdic", "en-US.bdic"}, {"en-US", "tr-TR"}},
        // a build that left the Turkish dictionary out
        {"English alone", false, {"en-US.bdic"}, {"en-US"}},
        {"Turkish alone", true, {"tr-TR.bdic"}, {"tr-TR"}},
        {"an empty folder", false, {}, {}},
        // another language's dictionary, a hunspell file and a name that only begins alike
        {"others only", false, {"de-DE.bdic", "tr_TR.dic", "en-US.bdic.part", "en-US"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spelling_languages(c.english_user, c.files), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace orvanta::toolkit::ops
