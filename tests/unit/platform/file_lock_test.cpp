// The lock a shell holds on its storage folder: one holder at a time, across processes, and
// gone with its process however that ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanta-lock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path lock_path() const { return root_ / "shell.lock"; }

    // The lock is free when another attempt gets it; that attempt's lock is let go at once.
    bool lock_is_free() {
        auto again = try_lock_file(lock_path());
        EXPECT_TRUE(again) << again.error().description;
        return again && *again;
    }

    fs::path root_;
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

TEST_F(FileLockTest, AKilledHolderLeavesNoStaleLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto lock = try_lock_file(lock_path());
        const char taken = (lock && *lock) ? '1' : '0';
        (void)!write(ready[1], &taken, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    EXPECT_EQ(taken, '1');
    EXPECT_FALSE(lock_is_free());

    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(lock_path()));  // the file stays; the lock does not
    EXPECT_TRUE(lock_is_free());
}

TEST_F(FileLockTest, ProgramsTheHolderStartsDoNotKeepIt) {
    auto lock = try_lock_file(lock_path());
    ASSERT_TRUE(lock && *lock);
    // as the engine starts its helper processes: a new program, still running after the
    // holder let go
    pid_t helper = 0;
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep_path, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&helper, sleep_path, nullptr, nullptr, arguments, environ), 0);
    lock->reset();
    EXPECT_TRUE(lock_is_free());
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);
}

TEST_F(FileLockTest, AFolderThatIsNotThereIsAnError) {
    const auto lock = try_lock_file(root_ / "missing" / "shell.lock");
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.error().description.find("cannot open"), std::string::npos);
}

// Only a regular file of that name is a lock: whatever else stands there is an error (which
// the shell treats as a lock it cannot have), and what a link leads to is neither made nor
// locked.
TEST_F(FileLockTest, WhatIsNotARegularFileIsAnError) {
    const fs::path other = root_ / "other";
    std::ofstream(other) << "the user's own file";
    struct Case {
        std::string what;
        std::function<void()> make;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"folder", [&] { fs::create_directory(lock_path()); }, "Is a directory"},
        {"link to a file", [&] { fs::create_symlink(other, lock_path()); }, "Too many levels of symbolic links"},
        {"link to nothing", [&] { fs::create_symlink(root_ / "made", lock_path()); },
         "Too many levels of symbolic links"},
        {"pipe", [&] { ASSERT_EQ(mkfifo(lock_path().c_str(), 0600), 0); }, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock_path());
        c.make();
        const auto taken = try_lock_file(lock_path());
        ASSERT_FALSE(taken);
        EXPECT_NE(taken.error().description.find(c.description), std::string::npos) << taken.error().description;
        EXPECT_FALSE(fs::exists(root_ / "made"));
        // the link's target stays free for anyone who locks it by its own name
        auto target = try_lock_file(other);
        ASSERT_TRUE(target && *target);
    }
}

}  // namespace
}  // namespace orvanta::platform
