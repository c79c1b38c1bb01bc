// Names of downloaded files: whatever a page or a server offers becomes one plain name in the
// Downloads folder, and a taken name gets the first free " (n)" before its extension.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "navigation/download_names.h"

namespace orvanta {
namespace {

TEST(PlainDownloadName, KeepsOnlyOnePlainName) {
    struct Case {
        std::string offered;
        std::string expected;
    };
    const Case cases[] = {
        {"report.csv", "report.csv"},
        {"rapor şubat.pdf", "rapor şubat.pdf"},
        {".profile", ".profile"},
        {"...", "..."},
        // Path parts a page or a Content-Disposition header may carry.
        {"../.config/autostart/x.desktop", "x.desktop"},
        {"../../a.txt", "a.txt"},
        {"/etc/cron.d/job", "job"},
        {"x/../../b.txt", "b.txt"},
        {"a/b/c.txt", "c.txt"},
        {"<h1 style=\"x\">BIG</h1>.txt", "h1>.txt"},
        {"..\\..\\Startup\\run.bat", "run.bat"},
        {"C:\\Users\\me\\x.exe", "x.exe"},
        {"folder/", "download"},
        // Nothing usable left.
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"a/..", "download"},
        {"   ", "download"},
        {" .. ", "download"},
        // Control characters become "_"; blanks at either end go.
        {std::string("a\nb\rc\td") + std::string(1, '\0') + "e\x7f.txt", "a_b_c_d_e_.txt"},
        {"  spaced name.txt  ", "spaced name.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(plain_download_name(c.offered), c.expected);
    }
}

TEST(PlainDownloadName, CutsLongNamesBeforeTheExtensionBetweenCharacters) {
    const std::string long_stem(300, 'a');
    EXPECT_EQ(plain_download_name(long_stem + ".pdf"), std::string(DOWNLOAD_NAME_LIMIT - 4, 'a') + ".pdf");
    EXPECT_EQ(plain_download_name(long_stem), std::string(DOWNLOAD_NAME_LIMIT, 'a'));
    // An "extension" too long to be one is cut like the rest of the name.
    EXPECT_EQ(plain_download_name("x." + long_stem).size(), DOWNLOAD_NAME_LIMIT);

    std::string turkish;
    while (turkish.size() < 400) turkish += "ş";  // two bytes each
    const std::string cut = plain_download_name(turkish + ".txt");
    EXPECT_LE(cut.size(), DOWNLOAD_NAME_LIMIT);
    EXPECT_TRUE(cut.ends_with("ş.txt")) << cut;  // no character cut in half
    EXPECT_EQ(plain_download_name(cut), cut);
}

TEST(UniqueDownloadName, Table) {
    struct Case {
        const char* name;
        std::set<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        {"report.csv", {}, "report.csv"},
        {"report.csv", {"report.csv"}, "report (1).csv"},
        {"report.csv", {"report.csv", "report (1).csv", "report (2).csv"}, "report (3).csv"},
        {"report.csv", {"report.csv", "report (2).csv"}, "report (1).csv"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
        {"README", {"README"}, "README (1)"},
        {".profile", {".profile"}, ".profile (1)"},
        {"notes.", {"notes."}, "notes (1)."},
        {"rapor şubat.pdf", {"rapor şubat.pdf"}, "rapor şubat (1).pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unique_download_name(c.name, [&](std::string_view n) { return c.taken.count(std::string(n)) > 0; }),
                  c.expected);
    }
}

TEST(UniqueDownloadName, StopsLookingEventually) {
    int asked = 0;
    const std::string name = unique_download_name("x.bin", [&](std::string_view) {
        ++asked;
        return true;
    });
    EXPECT_EQ(name, "x (10000).bin");
    EXPECT_EQ(asked, 10001);
}

}  // namespace
}  // namespace orvanta
