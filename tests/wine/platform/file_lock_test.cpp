// The lock a shell holds on its storage folder: one holder at a time, across processes, gone
// with its process however that ends, and not kept by the programs the holder starts.

#include "support.h"

namespace orvanta::platform {
namespace {

using namespace testing;

class FileLockTest : public TempFolderTest {
protected:
    fs::path lock_path() const { return root_ / "shell.lock"; }

    // Free when another attempt gets it; that attempt's lock is let go at once.
    bool lock_is_free() {
        auto again = try_lock_file(lock_path());
        EXPECT_TRUE(again) << again.error().description;
        return again && *again;
    }

    std::wstring holder_command_line() const {
        return L"\"" + standin_path().wstring() + L"\" --hold-lock \"" + lock_path().wstring() + L"\"";
    }
};

TEST_F(FileLockTest, OneHolderAtATimeWithinTheProcess) {
    auto first = try_lock_file(lock_path());
    ASSERT_TRUE(first) << first.error().description;
    ASSERT_NE(*first, nullptr);
    EXPECT_TRUE(fs::exists(lock_path()));
    EXPECT_FALSE(lock_is_free());
    first->reset();
    EXPECT_TRUE(lock_is_free());
}

TEST_F(FileLockTest, AnotherProcessIsRefusedWhileTheHolderRuns) {
    auto lock = try_lock_file(lock_path());
    ASSERT_TRUE(lock && *lock);
    Child other(holder_command_line(), true);
    ASSERT_TRUE(other.started());
    EXPECT_EQ(other.read_line(), "busy");
}

TEST_F(FileLockTest, AKilledHolderLeavesNoStaleLock) {
    Child holder(holder_command_line(), true);
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.read_line(), "held");
    EXPECT_FALSE(lock_is_free());
    holder.kill();
    EXPECT_TRUE(fs::exists(lock_path()));  // the file stays; the lock does not
    EXPECT_TRUE(lock_is_free());
}

// As the engine starts its helper processes: a program started with handle inheritance on,
// still running after the holder let go.
TEST_F(FileLockTest, ProgramsTheHolderStartsDoNotKeepIt) {
    auto lock = try_lock_file(lock_path());
    ASSERT_TRUE(lock && *lock);
    Child helper(L"\"" + standin_path().wstring() + L"\" --wait", false, true);
    ASSERT_TRUE(helper.started());
    lock->reset();
    EXPECT_TRUE(lock_is_free());
}

TEST_F(FileLockTest, AFolderThatIsNotThereIsAnError) {
    const auto lock = try_lock_file(root_ / "missing" / "shell.lock");
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().description.rfind("cannot open \"", 0), 0u) << lock.error().description;
}

// Only a plain file of that name is a lock: a folder there is an error, which the shell
// treats as a lock it cannot have.
TEST_F(FileLockTest, AFolderInPlaceOfTheFileIsAnError) {
    fs::create_directories(lock_path());
    const auto lock = try_lock_file(lock_path());
    ASSERT_FALSE(lock);
    EXPECT_TRUE(fs::is_directory(lock_path()));
}

}  // namespace
}  // namespace orvanta::platform
