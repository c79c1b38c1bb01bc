// Whether a folder the shell would load the engine's dictionaries from is one that only root
// and the user can change: real folders, their modes changed with chmod.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

// The folders are made under the working folder, not /tmp: /tmp is writable by everyone, so
// nothing under it can be trusted.
class TrustedFolderTest : public ::testing::Test {
protected:
    // gtest runs this before the test, and OnlyFoldersNoOneElseCanChange runs it again for each
    // case, so it has to build the complete tree from nothing each time.
    void SetUp() override {
        std::string pattern = (fs::current_path() / "trusted-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // mkdtemp makes the folder with mode 0700. 0755 gives the cases an ordinary starting
        // point: readable by others, writable by the owner alone.
        fs::permissions(root_, fs::perms(0755));
        // If a folder above can be changed by others, the cases that expect true could not pass
        // whatever the code does, so the test is skipped and not failed.
        if (!is_trusted_folder(root_)) GTEST_SKIP() << "the working folder " << fs::current_path() << " is not trusted";
        fs::create_directories(share());
        for (const fs::path& folder : {root_ / "share", share(), root_ / "elsewhere"}) {
            fs::create_directories(folder);
            // Modes are set explicitly because the umask shapes what create_directories makes:
            // with a umask of 002 the folders would get 0775, and the group's write bit alone
            // would turn the expected results round.
            fs::permissions(folder, fs::perms(0755));
        }
    }
    // Gives every folder below the root its 0755 back first, because without root nothing can be
    // deleted from a folder left without write permission. Links are passed over, since changing
    // permissions through one would change its target.
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) fs::permissions(entry.path(), fs::perms(0755), ignored);
        }
        fs::remove_all(root_, ignored);
    }

    fs::path share() const { return root_ / "share" / "qtwebengine_dictionaries"; }

    fs::path root_;
};

TEST_F(TrustedFolderTest, OnlyFoldersNoOneElseCanChange) {
    struct Case {
        const char* what;
        // The paths are passed in because the cases are built before the loop, while each round
        // makes a new root_ with another name.
        std::function<void(const fs::path& top, const fs::path& folder)> change;
        bool trusted;
    };
    const auto set_mode = [](const fs::path& path, unsigned mode) { fs::permissions(path, fs::perms(mode)); };
    // The dictionaries folder made a link to a sound folder beside it.
    const auto link_to_elsewhere = [](const fs::path& top, const fs::path& folder) {
        // The folder has to go first: a link cannot be created at a name that exists. Plain remove
        // is enough, as SetUp leaves the folder empty.
        fs::remove(folder);
        fs::create_directory_symlink(top / "elsewhere", folder);
    };
    // What counts is write permission for group or others, on the folder or any folder above it:
    // 0775 and 0757 fail, 0555 passes. The sticky bit in 01775 keeps others from renaming or
    // deleting the user's entries, but the expected answer is still false.
    const Case cases[] = {
        {"owned by the user, writable by the user only", [](const fs::path&, const fs::path&) {}, true},
        {"read-only for everyone", [&](const fs::path&, const fs::path& folder) { set_mode(folder, 0555); }, true},
        {"writable by the group", [&](const fs::path&, const fs::path& folder) { set_mode(folder, 0775); }, false},
        {"writable by others", [&](const fs::path&, const fs::path& folder) { set_mode(folder, 0757); }, false},
        {"the parent writable by others", [&](const fs::path& top, const fs::path&) { set_mode(top / "share", 0777); },
         false},
        {"the parent writable by the group, with the sticky bit",
         [&](const fs::path& top, const fs::path&) { set_mode(top / "share", 01775); }, false},
        {"the top folder writable by the group", [&](const fs::path& top, const fs::path&) { set_mode(top, 0775); },
         false},
        {"a link to a sound folder, in a sound folder", [&](const fs::path& top, const fs::path& folder) {
             link_to_elsewhere(top, folder);
         }, true},
        {"a link to a folder others may write in", [&](const fs::path& top, const fs::path& folder) {
             link_to_elsewhere(top, folder);
             // The link's own surroundings stay at 0755, so only the mode of its target can make
             // the answer false.
             set_mode(top / "elsewhere", 0777);
         }, false},
        {"a link that sits in a folder others may write in", [&](const fs::path& top, const fs::path& folder) {
             link_to_elsewhere(top, folder);
             // The other way round: "elsewhere" keeps 0755 and does not lie under "share", so the
             // answer has to come from the folder that holds the link, where others could put a
             // different link.
             set_mode(top / "share", 0777);
         }, false},
        {"missing", [](const fs::path&, const fs::path& folder) { fs::remove(folder); }, false},
        {"a file, not a folder",
         [](const fs::path&, const fs::path& folder) {
             fs::remove(folder);
             std::FILE* file = std::fopen(folder.c_str(), "w");
             // fclose must not get a null pointer. If the file could not be made, the name is
             // simply missing, which is expected to be false as well.
             if (file) std::fclose(file);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest has already run SetUp once, so the old tree is removed before a new one is made.
        // No case then sees the modes or links of the one before.
        TearDown();
        SetUp();
        c.change(root_, share());
        EXPECT_EQ(is_trusted_folder(share()), c.trusted);
        // The same folder named with a ".." on the way, as the program folder's "../share" is.
        EXPECT_EQ(is_trusted_folder(root_ / "share" / ".." / "share" / "qtwebengine_dictionaries"), c.trusted);
    }
}

TEST_F(TrustedFolderTest, AFolderOfAnotherUserIsNotTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user takes root";
    ASSERT_EQ(::chown(share().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(is_trusted_folder(share()));
    // The folder goes back to root before its parent is given away, so the second check can fail
    // only because of the parent.
    ASSERT_EQ(::chown(share().c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((root_ / "share").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(is_trusted_folder(share())) << "a parent of another user's";
}

TEST(TrustedFolder, SystemFolders) {
    // These use the machine's own folders: the first expects /usr/share and the folders above it
    // to be writable by root only. An empty path is answered with false.
    EXPECT_TRUE(is_trusted_folder("/usr/share"));
    EXPECT_FALSE(is_trusted_folder("/tmp"));
    EXPECT_FALSE(is_trusted_folder(""));
}

}  // namespace
}  // namespace orvanta::platform
