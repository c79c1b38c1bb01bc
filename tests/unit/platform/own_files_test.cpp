// The shell's own files in its storage folder, with real files in a private folder: only a
// regular file of a bounded size is read, and a write replaces the name whole, never writing
// through what someone put there under it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/files.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using namespace testing_files;

// The bound given to read_own_file in these tests. The "one byte over" case makes 65 bytes from
// it, but its expected text spells out "64 bytes", so a new value here needs a new text there.
constexpr std::size_t LIMIT = 64;

// gtest builds a new fixture for each test, so root_ is a fresh folder every time and names()
// shows just what this test and the calls it makes have left there.
class OwnFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanta-own-files-XXXXXX";
        // mkdtemp writes the final name over the X's, so pattern has to be a writable array, and
        // root_ is taken from it only after the call succeeded.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path put(const std::string& name, const std::string& bytes) const { return put_file(root_ / name, bytes); }
    static std::string content(const fs::path& path) { return file_content(path); }

    // Sorted because directory_iterator promises no order. Comparing the whole list is how the
    // tests notice a leftover temporary file or a link target that was created.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(root_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path fifo(const std::string& name) const {
        const fs::path path = root_ / name;
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which a function
        // returning a path cannot do.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    // Runs step, which must not wait on the pipe at pipe_path: if it still runs after a few
    // seconds, the pipe's other end is opened so that it comes back, and the test fails.
    template <typename Step>
    auto without_waiting(const fs::path& pipe_path, Step step) {
        // The async policy forces a thread of its own. A deferred step would make wait_for answer
        // "deferred" instead of "timeout", and the step would then block this thread inside get().
        auto running = std::async(std::launch::async, step);
        if (running.wait_for(5s) == std::future_status::timeout) {
            ADD_FAILURE() << "waited on the pipe " << pipe_path;
            // O_NONBLOCK keeps these two opens from waiting themselves. Opening for writing fails
            // when nobody has the pipe open for reading, so a descriptor may be -1 and is checked
            // before it is closed.
            const int writer = ::open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
            const int reader = ::open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
            auto result = running.get();
            if (writer >= 0) ::close(writer);
            if (reader >= 0) ::close(reader);
            return result;
        }
        return running.get();
    }

    fs::path root_;
};

TEST_F(OwnFilesTest, ReadsARegularFileUpToTheBound) {
    // Three sizes: 0, 24 and 64 bytes. An empty file is a success with an empty string, not an
    // error, and the bound itself is still allowed.
    for (const std::string& bytes : {std::string(), std::string("{\"app.orvanta.com\":1.25}"), std::string(LIMIT, 'x')}) {
        SCOPED_TRACE(bytes.size());
        const auto read = read_own_file(put("zoom-levels.json", bytes), LIMIT);
        ASSERT_TRUE(read) << read.error().description;
        EXPECT_EQ(*read, bytes);
    }
}

TEST_F(OwnFilesTest, RefusesWhatIsNotARegularFileOfTheBoundedSize) {
    const fs::path other = put("other.json", "{\"kept\":true}");
    struct Case {
        std::string what;
        // Returns the path to read, because the device case reads /dev/zero itself and not a name
        // inside root_.
        std::function<fs::path()> make;
        std::string description;
    };
    // "Too many levels of symbolic links" is the system's text for ELOOP, which open gives for a
    // link when told not to follow it. So a link is refused for being one: other.json is a regular
    // file of 13 bytes, well within the bound, and reading it through a link must still fail.
    const std::vector<Case> cases = {
        {"missing", [&] { return root_ / "zoom-levels.json"; }, "No such file"},
        {"one byte over", [&] { return put("zoom-levels.json", std::string(LIMIT + 1, 'x')); }, "larger than 64 bytes"},
        {"folder", [&] { fs::create_directory(root_ / "zoom-levels.json"); return root_ / "zoom-levels.json"; },
         "is not a regular file"},
        {"link to a file",
         [&] { fs::create_symlink(other, root_ / "zoom-levels.json"); return root_ / "zoom-levels.json"; },
         "Too many levels of symbolic links"},
        {"link to an endless device",
         [&] { fs::create_symlink("/dev/zero", root_ / "zoom-levels.json"); return root_ / "zoom-levels.json"; },
         "Too many levels of symbolic links"},
        {"device", [] { return fs::path("/dev/zero"); }, "is not a regular file"},
        {"pipe", [&] { return fifo("zoom-levels.json"); }, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left at the name, since making a folder, link or pipe there
        // would otherwise fail. remove_all deletes a link itself and not its target, so other.json
        // survives.
        fs::remove_all(root_ / "zoom-levels.json");
        const fs::path path = c.make();
        const auto read = without_waiting(path, [&] { return read_own_file(path, LIMIT); });
        // The message is evaluated only when the assertion fails, which is when read holds a value
        // whose size can be asked for.
        ASSERT_FALSE(read) << "read " << read->size() << " bytes";
        EXPECT_NE(read.error().description.find(c.description), std::string::npos) << read.error().description;
    }
    EXPECT_EQ(content(other), "{\"kept\":true}");
}

TEST_F(OwnFilesTest, AWriteMakesTheFolderAndLeavesOnlyTheFile) {
    // Neither "storage" nor "deeper" exists yet, so the write has to make both levels.
    const fs::path path = root_ / "storage" / "deeper" / "web-permissions.json";
    ASSERT_TRUE(write_own_file(path, "{\"version\":1}"));
    EXPECT_EQ(content(path), "{\"version\":1}");
    // Counts the entries of the new folder: a temporary file left beside the target would make it
    // 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

// A reader that had the old file open keeps reading it whole: the new bytes went to another
// file that took the name, not into the old one.
TEST_F(OwnFilesTest, AWriteReplacesTheFileAsAWhole) {
    const std::string old_bytes(4096, 'o');
    const fs::path path = put("zoom-levels.json", old_bytes);
    // Has to be opened before the write. The stream holds on to the old file even after its name
    // goes to another, while writing in place would leave it with the 9 new bytes or a mixture
    // instead of 4096.
    std::ifstream reader(path, std::ios::binary);
    ASSERT_TRUE(reader);

    ASSERT_TRUE(write_own_file(path, "{\"new\":1}"));
    EXPECT_EQ(content(path), "{\"new\":1}");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), old_bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"zoom-levels.json"});
}

// Whatever stands at the name is replaced by a regular file: a link's target is never
// written, and a pipe does not hold the write.
TEST_F(OwnFilesTest, AWriteReplacesALinkOrAPipeInsteadOfWritingThroughIt) {
    const fs::path other = put("bashrc", "the user's own file");
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
    };
    // The ASSERT in the pipe case leaves only its lambda, not the test. In the second case a write
    // through the link would create "made", which the comparison with names() below would show as
    // a third entry.
    const std::vector<Case> cases = {
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(other, at); }},
        {"link to a file that is not there", [&](const fs::path& at) { fs::create_symlink(root_ / "made", at); }},
        {"pipe", [&](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = root_ / "zoom-levels.json";
        fs::remove(path);
        c.make(path);
        const auto written = without_waiting(path, [&] { return write_own_file(path, "{\"app.orvanta.com\":1.1}"); });
        ASSERT_TRUE(written) << written.error().description;
        // symlink_status looks at the name itself. Plain status would follow a link that is still
        // there and accept its regular target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(content(path), "{\"app.orvanta.com\":1.1}");
        EXPECT_EQ(content(other), "the user's own file");
        EXPECT_EQ(names(), (std::vector<std::string>{"bashrc", "zoom-levels.json"}));
    }
}

TEST_F(OwnFilesTest, AWriteThatCannotReplaceTheNameLeavesNoTemporaryFile) {
    // A file cannot be renamed over a folder, so a folder at the name makes the replacing step
    // fail. The checks below then want the folder untouched and nothing beside it.
    fs::create_directory(root_ / "zoom-levels.json");
    const auto written = write_own_file(root_ / "zoom-levels.json", "{}");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().description.find("cannot replace"), std::string::npos) << written.error().description;
    EXPECT_EQ(names(), std::vector<std::string>{"zoom-levels.json"});
    EXPECT_TRUE(fs::is_directory(root_ / "zoom-levels.json"));
}

}  // namespace
}  // namespace orvanta::platform
