// Names of downloaded files: a taken name gets the first free " (n)" before its extension.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "navigation/download_names.h"

namespace orvanta {
namespace {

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
