// Reading a file through one open handle: what is read, what the system says of the handle
// (the path it resolved, whether it is a plain file), and what is refused.

#include "support.h"

namespace orvanta::platform {
namespace {

using namespace testing;

class OpenedFileTest : public TempFolderTest {
protected:
    fs::path write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(OpenedFileTest, ReadsAPlainFileUpToOneByteOverTheLimit) {
    struct Case {
        std::string content;
        std::size_t limit;
        std::string read;
    };
    const Case cases[] = {
        {"", 16, ""},
        {"\x89PNG\r\n\x1a\n", 16, "\x89PNG\r\n\x1a\n"},
        {"0123456789", 10, "0123456789"},
        {"0123456789", 4, "01234"},  // one more than the limit tells that it was longer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.size());
        const fs::path file = write(root_ / "image.png", c.content);
        const auto opened = read_opened_file(file, c.limit);
        ASSERT_TRUE(opened) << opened.error().description;
        EXPECT_TRUE(opened->regular);
        EXPECT_EQ(opened->size, c.content.size());
        EXPECT_EQ(std::string(opened->bytes.begin(), opened->bytes.end()), c.read);
        EXPECT_EQ(opened->real_path, file);
    }
}

// The path reported is the one the system resolved for the handle, in the form the shell
// compares paths in: no \\?\ prefix, the names as they are on disk, nothing to resolve.
TEST_F(OpenedFileTest, ReportsTheRealPathHoweverTheFileWasNamed) {
    const fs::path file = write(root_ / "Pictures" / "Photo.png", "png");
    fs::create_directories(root_ / "Pictures" / "other");
    const fs::path real = long_path(file);
    const std::vector<fs::path> names = {
        file,
        root_ / "Pictures" / "other" / ".." / "Photo.png",
        root_ / "." / "Pictures" / "Photo.png",
        fs::path(L"\\\\?\\" + file.wstring()),
        root_ / "PICTURES" / "photo.PNG",
    };
    for (const fs::path& name : names) {
        SCOPED_TRACE(name.string());
        const auto opened = read_opened_file(name, 16);
        ASSERT_TRUE(opened) << opened.error().description;
        EXPECT_EQ(opened->real_path.wstring(), real.wstring());
    }
}

TEST_F(OpenedFileTest, WhatIsNotThereOrIsAFolderIsNotOpened) {
    fs::create_directories(root_ / "folder");
    struct Case {
        fs::path path;
        std::string description;
    };
    const Case cases[] = {
        {root_ / "missing.png", "cannot open the file: error 2"},  // ERROR_FILE_NOT_FOUND
        {root_ / "nowhere" / "missing.png", "cannot open the file: error 3"},  // ERROR_PATH_NOT_FOUND
        // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, which the reader does not ask for.
        {root_ / "folder", "cannot open the file: error 5"},  // ERROR_ACCESS_DENIED
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto opened = read_opened_file(c.path, 16);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().description, c.description);
    }
}

// A link at the end is opened as itself and reported as no plain file: what it points at is
// never read. Links along the way are followed, and the path reported is where they lead.
TEST_F(OpenedFileTest, ALinkAtTheEndIsRefusedAndLinksOnTheWayAreResolved) {
    const fs::path target = write(root_ / "secret" / "key.txt", "secret");
    const fs::path link = root_ / "shown" / "image.png";
    fs::create_directories(link.parent_path());
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), unprivileged)) {
        GTEST_SKIP() << "this account may not make symbolic links (error " << GetLastError() << ")";
    }
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES && wine_version()) {
        // Wine 8.0's CreateSymbolicLinkW answers success and makes nothing, and Wine has no
        // reparse points to open as themselves: this case runs on Windows only.
        GTEST_SKIP() << "Wine " << *wine_version() << " makes no symbolic links";
    }
    const auto opened = read_opened_file(link, 16);
    ASSERT_TRUE(opened) << opened.error().description;
    EXPECT_FALSE(opened->regular);
    EXPECT_TRUE(opened->bytes.empty());

    const fs::path folder_link = root_ / "linked";
    ASSERT_TRUE(CreateSymbolicLinkW(folder_link.c_str(), (root_ / "secret").c_str(),
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged));
    const auto through = read_opened_file(folder_link / "key.txt", 16);
    ASSERT_TRUE(through) << through.error().description;
    EXPECT_TRUE(through->regular);
    EXPECT_EQ(through->real_path, target);
}

// Under Wine a Unix symbolic link is no reparse point: Wine opens what it leads to, even at
// the end, where Windows would refuse. What keeps the shell's check sound there is that the
// path reported is where the link leads, never the name that was opened.
TEST_F(OpenedFileTest, UnderWineUnixLinksAreFollowedAndReportedWhereTheyLead) {
    if (!wine_version()) GTEST_SKIP() << "Wine only";
    // Made from the Unix side by the prefix's set-up (tests/wine/prefix.sh).
    const fs::path links = "C:\\orvanta-unix-links";
    ASSERT_TRUE(fs::exists(links / "secret" / "key.txt"));
    const fs::path target = long_path(links / "secret" / "key.txt");
    for (const fs::path& name : {links / "shown" / "image.png", links / "linked" / "key.txt"}) {
        SCOPED_TRACE(name.string());
        const auto opened = read_opened_file(name, 16);
        ASSERT_TRUE(opened) << opened.error().description;
        EXPECT_EQ(opened->real_path, target);
    }
}

}  // namespace
}  // namespace orvanta::platform
