// The copy a second shell takes of a running shell's storage folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/folder_snapshot.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Gives each test a root folder of its own in the temporary directory. Only "from" is created;
// "into" is left out, so the copy has to create its target itself.
class FolderSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the name keeps test processes running at the same time out of each
        // other's folders.
        std::random_device random;
        root_ = fs::temp_directory_path() / ("orvanta-snapshot-" + std::to_string(random()));
        fs::create_directories(root_ / "from");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path from() const { return root_ / "from"; }
    fs::path into() const { return root_ / "into"; }

    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every entry below folder, relative, folders marked with a trailing slash.
    static std::vector<std::string> listing(const fs::path& folder) {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::string name = entry.path().lexically_relative(folder).generic_string();
            // The link check comes first because is_directory follows links: a link to a folder
            // would otherwise be listed as a plain folder.
            if (entry.is_symlink()) name += "@";
            else if (entry.is_directory()) name += "/";
            entries.push_back(name);
        }
        return entries;
    }

    fs::path root_;
};

TEST_F(FolderSnapshotTest, CopiesFilesAndFoldersAndLeavesOutNamedEntriesAtAnyDepth) {
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 15 characters, the zero and two more bytes make 18. It shows that the copy is binary.
    write(from() / "Cookies", std::string("SQLite format 3\0\x01\x02", 18));
    write(from() / "Local Storage" / "leveldb" / "000003.log", "local");
    write(from() / "Local Storage" / "leveldb" / "LOCK", "");
    write(from() / "shell.lock", "");
    write(from() / "GPUCache" / "data_0", "gpu");
    // Here the left-out name belongs to a file and lies one level down, while above it is a
    // top-level folder. Both must be missing from the copy, but "IndexedDB" itself stays.
    write(from() / "IndexedDB" / "GPUCache", "a file with a left-out name, deeper down");
    fs::create_directories(from() / "empty");

    const auto snapshot = copy_folder_snapshot(from(), into(), {"shell.lock", "GPUCache"});
    ASSERT_TRUE(snapshot) << snapshot.error().description;
    EXPECT_THAT(listing(into()), UnorderedElementsAre("Cookies", "Local Storage/", "Local Storage/leveldb/",
                                                      "Local Storage/leveldb/000003.log",
                                                      "Local Storage/leveldb/LOCK", "IndexedDB/", "empty/"));
    EXPECT_EQ(read(into() / "Cookies"), std::string("SQLite format 3\0\x01\x02", 18));
    EXPECT_EQ(read(into() / "Local Storage" / "leveldb" / "000003.log"), "local");
    // The three files are "Cookies", "000003.log" and the empty "LOCK"; folders are not counted.
    // The bytes are 18 for the first, 5 for "local" and 0 for the last.
    EXPECT_EQ(snapshot->files, 3u);
    EXPECT_EQ(snapshot->bytes, 18u + 5u);
    EXPECT_THAT(snapshot->failed, IsEmpty());
    // the source is read, never changed
    EXPECT_EQ(listing(from()).size(), 11u);
}

#ifndef _WIN32
// Links are left out even when they point inside the folder, as "link-inside" does. Skipping is
// intended behaviour, so nothing may appear in the failed list.
TEST_F(FolderSnapshotTest, NeverFollowsLinksOrCopiesSpecialFiles) {
    write(root_ / "outside" / "secret.txt", "not the folder's");
    write(from() / "kept.txt", "kept");
    fs::create_symlink(root_ / "outside" / "secret.txt", from() / "link-to-file");
    fs::create_directory_symlink(root_ / "outside", from() / "link-to-folder");
    fs::create_symlink(from() / "kept.txt", from() / "link-inside");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a copy
    // that treated it as a file would hang.
    ASSERT_EQ(mkfifo((from() / "pipe").c_str(), 0600), 0);

    const auto snapshot = copy_folder_snapshot(from(), into(), {});
    ASSERT_TRUE(snapshot) << snapshot.error().description;
    EXPECT_THAT(listing(into()), UnorderedElementsAre("kept.txt"));
    EXPECT_THAT(snapshot->failed, IsEmpty());
}

// A link is refused at the top as well, although its target is an ordinary folder with a file that
// could be copied.
TEST_F(FolderSnapshotTest, RefusesALinkAsTheFolderItself) {
    write(root_ / "real" / "Cookies", "c");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    const auto snapshot = copy_folder_snapshot(root_ / "link", into(), {});
    ASSERT_FALSE(snapshot);
    EXPECT_FALSE(fs::exists(into() / "Cookies"));
}
#endif

// A target that already holds something is refused before anything is written: "a" exists on both
// sides, and the old text must still be there afterwards. Mixing a new copy into old files would
// give a folder that matches neither.
TEST_F(FolderSnapshotTest, RefusesAMissingSourceAndATargetThatIsNotEmpty) {
    EXPECT_FALSE(copy_folder_snapshot(root_ / "missing", into(), {}));
    write(from() / "a", "new");
    write(into() / "a", "old");
    const auto snapshot = copy_folder_snapshot(from(), into(), {});
    ASSERT_FALSE(snapshot);
    EXPECT_THAT(snapshot.error().description, ::testing::HasSubstr("not an empty folder"));
    EXPECT_EQ(read(into() / "a"), "old");
}

}  // namespace
}  // namespace orvanta
