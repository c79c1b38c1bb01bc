// docs/page-api.md lists every operation a page can name; its table is checked here against
// the catalogue and the grants of config/app.json, so that the two cannot drift apart; and the
// TypeScript declarations for authors name exactly the operations the shell offers.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "config/embedded_config.h"
#include "permissions/operations.h"

namespace orvanta::permissions {
namespace {

// Paths are taken from the source tree, so the result does not depend on the working directory. A
// file that cannot be opened gives an empty string, not an error, which is why two of the tests
// assert that the text is not empty.
std::string read_file(const std::string& path) {
    std::ifstream file(std::string(ORVANTA_SOURCE_DIR) + "/" + path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

// Compares whole operation names, without wildcards, and looks neither at the grant's windows nor
// at its scope.
bool granted(const config::PagePermissionSet& set, std::string_view operation) {
    return std::any_of(set.grants.begin(), set.grants.end(),
                       [&](const config::Grant& grant) { return grant.operation == operation; });
}

// The operations an application page can call (granted and offered), then the others apart.
std::string callable_table(const config::PagePermissionSet& set) {
    // The result is compared with the document character by character, so the header, the spacing
    // and the row order, which is the catalogue's, are all part of what is checked.
    std::string table = "| operation | area | since | what it does |\n|---|---|---|---|\n";
    for (const OperationInfo& info : operation_catalogue()) {
        if (!granted(set, info.name) || !info.offered) continue;
        table += "| `" + std::string(info.name) + "` | " + std::string(info.area) + " | " +
                 std::to_string(info.since) + " | " + std::string(info.summary) + " |\n";
    }
    return table;
}

// Takes exactly the operations that callable_table leaves out: its skip condition is the opposite
// of the one there. Change one and the other must follow, or an operation would appear in both
// tables or in neither.
std::string refused_table(const config::PagePermissionSet& set) {
    std::string table = "| operation | area | granted | offered | what it does |\n|---|---|---|---|---|\n";
    for (const OperationInfo& info : operation_catalogue()) {
        const bool grant = granted(set, info.name);
        if (grant && info.offered) continue;
        // The two yes/no columns show which condition fails, and at least one of them is "no" in
        // every row.
        table += "| `" + std::string(info.name) + "` | " + std::string(info.area) + " | " + (grant ? "yes" : "no") +
                 " | " + (info.offered ? "yes" : "no") + " | " + std::string(info.summary) + " |\n";
    }
    return table;
}

// The text between "<!-- name:begin -->\n" and "<!-- name:end -->", or nullopt.
std::optional<std::string> between_markers(const std::string& text, const std::string& name) {
    // The begin marker includes its line break and the end marker stands at the start of its own
    // line. The text between them therefore keeps its last line break, as the generated tables do.
    const std::string begin = "<!-- " + name + ":begin -->\n";
    const auto from = text.find(begin);
    const auto to = text.find("<!-- " + name + ":end -->");
    // An end marker ahead of the begin marker is refused too, because the unsigned length computed
    // below would wrap around.
    if (from == std::string::npos || to == std::string::npos || to < from) return std::nullopt;
    return text.substr(from + begin.size(), to - from - begin.size());
}

TEST(PageApiDoc, OperationTablesMatchTheCatalogueAndTheGrants) {
    auto made = config::make_embedded_config();
    // A config that cannot be built ends the test here, before its permissions are read.
    ASSERT_TRUE(made.ok()) << made.error().description;
    const std::string text = read_file("docs/page-api.md");
    ASSERT_FALSE(text.empty()) << "docs/page-api.md is missing";
    const struct {
        const char* markers;
        std::string expected;
    } tables[] = {{"operations", callable_table(made->permissions)},
                  {"operations-refused", refused_table(made->permissions)}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.markers);
        const auto documented = between_markers(text, table.markers);
        ASSERT_TRUE(documented.has_value()) << "no <!-- " << table.markers << ":begin/end --> in docs/page-api.md";
        // On a mismatch the message holds the complete generated table, ready to be pasted between
        // the markers.
        EXPECT_EQ(*documented, table.expected) << "replace the table in docs/page-api.md with:\n" << table.expected;
    }
}

TEST(PageApiDoc, TypeScriptDeclarationsNameTheOfferedOperations) {
    const std::string text = read_file("docs/orvanta-page-api.d.ts");
    ASSERT_FALSE(text.empty()) << "docs/orvanta-page-api.d.ts is missing";
    const auto begin = text.find("// operations:begin\n");
    const auto end = text.find("// operations:end");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // 20 is the length of the begin marker with its line break: 3 for the slashes and space, 10
    // for "operations", 6 for ":begin" and 1 for the break. It has to change along with the
    // marker.
    const std::string declared = text.substr(begin + 20, end - begin - 20);
    std::string expected;
    // Only the offered flag counts here; grants are not consulted, so the union can name
    // operations that a page is still refused.
    for (const OperationInfo& info : operation_catalogue()) {
        if (info.offered) expected += "  | \"" + std::string(info.name) + "\"\n";
    }
    EXPECT_EQ(declared, expected) << "replace the union in docs/orvanta-page-api.d.ts with:\n" << expected;
}

// The version a page reads is the one the reference and the declarations describe, and no
// operation claims a version the shell has not reached.
TEST(PageApiDoc, VersionIsTheOneTheReferenceAndDeclarationsName) {
    const std::string version = std::to_string(PAGE_API_VERSION);
    // The full stop after the number is part of the search, so version 1 is not found in a
    // sentence about version 12.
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
    // Starts on the line below the header and goes on while lines begin with a pipe. The separator
    // row is passed like any other, and last_row is left holding the final one.
    for (auto line = text.find('\n', table) + 1; line < text.size() && text[line] == '|';
         line = text.find('\n', line) + 1) {
        last_row = text.substr(line, text.find('\n', line) - line);
    }
    auto made = config::make_embedded_config();
    ASSERT_TRUE(made.ok()) << made.error().description;
    // rfind with position 0 can match only at the start of the row, so this is a prefix test. The
    // comma after the shell version stops a longer version with the same beginning from passing.
    EXPECT_EQ(last_row.rfind("| " + version + " | " + made->version + ",", 0), 0u)
        << "the last row of the versions table should be version " << version << " of shell " << made->version
        << ", not: " << last_row;
    for (const OperationInfo& info : operation_catalogue()) {
        // Versions count from 1, so an entry whose version was left at 0 fails here.
        EXPECT_GE(info.since, 1) << info.name;
        EXPECT_LE(info.since, PAGE_API_VERSION) << info.name;
    }
}

}  // namespace
}  // namespace orvanta::permissions
