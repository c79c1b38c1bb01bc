// The shell's own files in its storage folder: only a plain file of a bounded size is read,
// and a write replaces the name whole and leaves no file of its own behind.

#include <algorithm>

#include "support.h"
#include "support/files.h"

namespace orvanta::platform {
namespace {

using namespace testing;
using namespace testing_files;

// The bound is inclusive: 64 bytes are read and 65 refused. The expected error text below spells
// out the number, so the two must change together.
constexpr std::size_t LIMIT = 64;

class OwnFilesTest : public TempFolderTest {
protected:
    // Returns the path it wrote, so that a call can stand directly as the argument of
    // read_own_file.
    fs::path put(const std::string& name, const std::string& bytes) const { return put_file(root_ / name, bytes); }
    static std::string content(const fs::path& path) { return file_content(path); }

    // Lists files and folders alike, so a leftover temporary file shows up as an extra name.
    // Sorted because directory_iterator gives no fixed order.
    std::vector<std::wstring> names(const fs::path& folder) const {
        std::vector<std::wstring> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().wstring());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(OwnFilesTest, ReadsAPlainFileUpToTheBoundAndNothingElse) {
    // The sizes cover both ends, 0 and exactly LIMIT: an empty file is a successful read of an
    // empty string, not an error.
    for (const std::string& bytes : {std::string(), std::string("{\"app.orvanta.com\":1.25}"), std::string(LIMIT, 'x')}) {
        SCOPED_TRACE(bytes.size());
        const auto read = read_own_file(put("zoom-levels.json", bytes), LIMIT);
        ASSERT_TRUE(read) << read.error().description;
        EXPECT_EQ(*read, bytes);
    }
    const auto over = read_own_file(put("zoom-levels.json", std::string(LIMIT + 1, 'x')), LIMIT);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().description, "\"zoom-levels.json\" is larger than 64 bytes");
    // A folder under the file's name already fails at the open, so the error is the system's and
    // not the one about size.
    fs::create_directories(root_ / "web-permissions.json");
    const auto folder = read_own_file(root_ / "web-permissions.json", LIMIT);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().description, "cannot open the file: error 5");  // ERROR_ACCESS_DENIED
    EXPECT_FALSE(read_own_file(root_ / "missing.json", LIMIT));
}

TEST_F(OwnFilesTest, AWriteMakesTheFolderReplacesTheFileAndLeavesOnlyIt) {
    const fs::path path = root_ / "storage" / "web-permissions.json";
    // The storage folder does not exist yet, so this first write has to create it.
    ASSERT_TRUE(write_own_file(path, "{\"version\":1}"));
    EXPECT_EQ(content(path), "{\"version\":1}");
    // The second text is shorter, 2 bytes after 13, so writing over the old file without cutting
    // it would leave a tail behind.
    const auto written = write_own_file(path, "{}");
    ASSERT_TRUE(written) << written.error().description;
    EXPECT_EQ(content(path), "{}");
    EXPECT_EQ(names(path.parent_path()), std::vector<std::wstring>{L"web-permissions.json"});
}

TEST_F(OwnFilesTest, AWriteThatCannotReplaceTheNameLeavesNoTemporaryFile) {
    // A folder holding the name makes the replacing step fail, which is the point where a
    // temporary file could be left behind.
    fs::create_directories(root_ / "zoom-levels.json");
    const auto written = write_own_file(root_ / "zoom-levels.json", "{}");
    ASSERT_FALSE(written);
    // rfind with position 0 tests for a prefix, so the system's error number after it is left
    // open.
    EXPECT_EQ(written.error().description.rfind("cannot replace the file: error ", 0), 0u)
        << written.error().description;
    // The folder that blocked the write must still be there, and nothing beside it.
    EXPECT_EQ(names(root_), std::vector<std::wstring>{L"zoom-levels.json"});
}

// A link at the name is replaced by the shell's file; what it leads to is neither read nor
// written.
TEST_F(OwnFilesTest, ALinkIsNeitherReadNorWrittenThrough) {
    const fs::path other = put("other.json", "the user's own file");
    const fs::path link = root_ / "zoom-levels.json";
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (!CreateSymbolicLinkW(link.c_str(), other.c_str(), unprivileged)) {
        GTEST_SKIP() << "this account may not make symbolic links (error " << GetLastError() << ")";
    }
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES && wine_version()) {
        // Wine 8.0's CreateSymbolicLinkW answers success and makes nothing.
        GTEST_SKIP() << "Wine " << *wine_version() << " makes no symbolic links";
    }
    // The target is a plain file well under LIMIT, so only the link itself can be the reason for
    // refusing.
    EXPECT_FALSE(read_own_file(link, LIMIT));
    ASSERT_TRUE(write_own_file(link, "{}"));
    // GetFileAttributesW describes the link and not its target, so a cleared reparse bit shows
    // that the link is gone. Reading "{}" back would not prove that, as a write through the link
    // gives the same content. A missing file fails here as well, since INVALID_FILE_ATTRIBUTES has
    // every bit set.
    EXPECT_EQ(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(content(link), "{}");
    EXPECT_EQ(content(other), "the user's own file");
}

}  // namespace
}  // namespace orvanta::platform
