// docs/page-api.md lists every operation a page can name; its table is checked here against
// the catalogue and the grants of config/app.json, so that the two cannot drift apart; and the
// TypeScript declarations for authors name exactly the operations the shell offers.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "config/embedded_config.h"
#include "permissions/operations.h"

namespace orvanta::permissions {
namespace {

constexpr std::string_view BEGIN = "<!-- operations:begin -->\n";
constexpr std::string_view END = "<!-- operations:end -->";

std::string read_file(const std::string& path) {
    std::ifstream file(std::string(ORVANTA_SOURCE_DIR) + "/" + path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

std::string expected_table(const config::PagePermissionSet& set) {
    std::string table =
        "| operation | area | granted | offered | since | what it does |\n|---|---|---|---|---|---|\n";
    for (const OperationInfo& info : operation_catalogue()) {
        const bool granted = std::any_of(set.grants.begin(), set.grants.end(),
                                         [&](const config::Grant& grant) { return grant.operation == info.name; });
        table += "| `" + std::string(info.name) + "` | " + std::string(info.area) + " | " +
                 (granted ? "yes" : "no") + " | " + (info.offered ? "yes" : "no") + " | " +
                 std::to_string(info.since) + " | " + std::string(info.summary) + " |\n";
    }
    return table;
}

TEST(PageApiDoc, OperationTableMatchesTheCatalogueAndTheGrants) {
    auto made = config::make_embedded_config();
    ASSERT_TRUE(made.ok()) << made.error().description;
    std::ifstream file(std::string(ORVANTA_SOURCE_DIR) + "/docs/page-api.md");
    ASSERT_TRUE(file) << "docs/page-api.md is missing";
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    const auto begin = text.find(BEGIN);
    const auto end = text.find(END);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string documented = text.substr(begin + BEGIN.size(), end - begin - BEGIN.size());
    const std::string expected = expected_table(made->permissions);
    EXPECT_EQ(documented, expected) << "replace the table in docs/page-api.md with:\n" << expected;
}

TEST(PageApiDoc, TypeScriptDeclarationsNameTheOfferedOperations) {
    const std::string text = read_file("docs/orvanta-page-api.d.ts");
    ASSERT_FALSE(text.empty()) << "docs/orvanta-page-api.d.ts is missing";
    const auto begin = text.find("// operations:begin\n");
    const auto end = text.find("// operations:end");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string declared = text.substr(begin + 20, end - begin - 20);
    std::string expected;
    for (const OperationInfo& info : operation_catalogue()) {
        if (info.offered) expected += "  | \"" + std::string(info.name) + "\"\n";
    }
    EXPECT_EQ(declared, expected) << "replace the union in docs/orvanta-page-api.d.ts with:\n" << expected;
}

// The version a page reads is the one the reference and the declarations describe, and no
// operation claims a version the shell has not reached.
TEST(PageApiDoc, VersionIsTheOneTheReferenceAndDeclarationsName) {
    const std::string version = std::to_string(PAGE_API_VERSION);
    EXPECT_NE(read_file("docs/page-api.md").find("The page API's version is " + version + "."), std::string::npos)
        << "docs/page-api.md should say \"The page API's version is " << version << ".\"";
    EXPECT_NE(read_file("docs/orvanta-page-api.d.ts").find("readonly apiVersion?: number; // " + version),
              std::string::npos)
        << "docs/orvanta-page-api.d.ts should declare \"readonly apiVersion?: number; // " << version << "\"";
    // The versions table ends with this version, on a row that names the shell's own version.
    const std::string text = read_file("docs/page-api.md");
    const auto table = text.find("| version | shell | what it brought |");
    ASSERT_NE(table, std::string::npos) << "docs/page-api.md has no versions table";
    std::string last_row;
    for (auto line = text.find('\n', table) + 1; line < text.size() && text[line] == '|';
         line = text.find('\n', line) + 1) {
        last_row = text.substr(line, text.find('\n', line) - line);
    }
    auto made = config::make_embedded_config();
    ASSERT_TRUE(made.ok()) << made.error().description;
    EXPECT_EQ(last_row.rfind("| " + version + " | " + made->version + ",", 0), 0u)
        << "the last row of the versions table should be version " << version << " of shell " << made->version
        << ", not: " << last_row;
    for (const OperationInfo& info : operation_catalogue()) {
        EXPECT_GE(info.since, 1) << info.name;
        EXPECT_LE(info.since, PAGE_API_VERSION) << info.name;
    }
}

}  // namespace
}  // namespace orvanta::permissions
