// The Linux opener through the real default-handler path: GIO reads mimeapps.list from a
// private XDG tree whose handlers are a recording script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

// GIO reads the XDG variables once per process, so the tree is made once, before any test.
class XdgTree final : public ::testing::Environment {
public:
    // Static because the tests and recorded_lines reach the paths without the environment object.
    // Both stay empty until SetUp has run.
    static fs::path root;
    static fs::path log;

    void SetUp() override {
        char pattern[] = "/tmp/orvanta-opener-XXXXXX";
        root = mkdtemp(pattern);
        log = root / "opened.log";
        const fs::path data = root / "data";
        const fs::path applications = data / "applications";
        fs::create_directories(applications);
        fs::create_directories(root / "config");
        fs::create_directories(root / "empty");

        // The script adds its first argument to the log as one line. It appends, so several
        // handlers running side by side each leave their line, and the quotes around $1 keep an
        // address with spaces or special characters in one piece.
        const fs::path script = root / "record.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
        // A file made by ofstream has no execute bit, and the handler is started as a program.
        fs::permissions(script, fs::perms::owner_all);
        // %u takes a single address, so each address or folder gets a start of the script and a
        // line of its own in the log.
        std::ofstream(applications / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;"
               "x-scheme-handler/whatsapp;inode/directory;\n";
        // These defaults decide which handler GIO picks. ftp is left out here and in the MimeType
        // list above, which ASchemeWithoutAHandlerIsAFailureWithADescription depends on;
        // inode/directory serves the reveal tests.
        std::ofstream(root / "config" / "mimeapps.list")
            << "[Default Applications]\n"
               "x-scheme-handler/https=recorder.desktop\nx-scheme-handler/mailto=recorder.desktop\n"
               "x-scheme-handler/tel=recorder.desktop\nx-scheme-handler/whatsapp=recorder.desktop\n"
               "inode/directory=recorder.desktop\n";

        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        // The system-wide lists point to an empty folder and are not just unset: unset, they fall
        // back to the standard system folders, where an installed program could offer itself for
        // ftp and change the results.
        setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);
        // No session bus: revealing falls back to opening the folder.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    }

    void TearDown() override { fs::remove_all(root); }
};

fs::path XdgTree::root;
fs::path XdgTree::log;
// The initialiser runs before main, so the environment is registered by the time the tests start.
// gtest takes ownership of the object and deletes it; the variable is there only so that the call
// is made.
[[maybe_unused]] auto* const xdg_tree = ::testing::AddGlobalTestEnvironment(new XdgTree);

// The handler runs in a process of its own; wait (bounded) for its lines.
std::vector<std::string> recorded_lines(std::size_t expected) {
    std::vector<std::string> lines;
    // At most 100 looks 50 ms apart, about 5 seconds. The log is read from its start each time,
    // hence the clear(). When time runs out, the lines found so far are returned and the caller's
    // comparison fails. With expected 0 the first look already ends the loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        lines.clear();
        std::ifstream in(XdgTree::log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.size() >= expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
}

class SystemOpenerTest : public ::testing::Test {
protected:
    // Lines from an earlier test would count for this one. Removing a log that does not exist is
    // no error, and the script creates it again on its first append.
    void SetUp() override { fs::remove(XdgTree::log); }
    std::unique_ptr<toolkit::Opener> opener = make_system_opener();
};

TEST_F(SystemOpenerTest, HandsEachAddressUnchangedToTheDefaultHandlerOfItsScheme) {
    // One address for each scheme listed in mimeapps.list. The %20, &, # and + would show up in
    // the log if anything on the way decoded, split or cut the address.
    const std::vector<std::string> addresses = {
        "https://example.com/a?b=1&c=%20d#frag",
        "mailto:destek@orvanta.com?subject=Merhaba",
        "tel:+905551112233",
        "whatsapp://send?phone=905551112233",
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        Status status = opener->open_with_default_handler(address);
        EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error().description);
    }
    std::vector<std::string> lines = recorded_lines(addresses.size());
    // The handlers are separate processes and may write in any order, so both lists are sorted
    // before they are compared.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = addresses;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(SystemOpenerTest, ASchemeWithoutAHandlerIsAFailureWithADescription) {
    Status status = opener->open_with_default_handler("ftp://example.com/file");
    ASSERT_FALSE(status.ok());
    EXPECT_FALSE(status.error().description.empty());
    // A handler would start in the background, so it gets a moment to write before its absence is
    // checked. SetUp removed the log, so if the file exists now, something was started.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(XdgTree::log));
}

// Reveals answer through GIO's main context, as the run loop would dispatch them; the test
// turns it until the answer is there (bounded).
std::optional<Status> reveal_and_wait(toolkit::Opener& opener, std::vector<std::string> paths) {
    std::optional<Status> outcome;
    opener.reveal_in_folder(std::move(paths), [&outcome](const Status& status) { outcome = status; });
    // An answer given already inside reveal_in_folder skips the loop. Otherwise up to 1000 turns
    // are made, sleeping 10 ms when nothing was ready, so about 10 seconds while idle. No value at
    // the end means no answer came.
    for (int turn = 0; !outcome && turn < 1000; ++turn) {
        // nullptr is the default main context, and FALSE makes the call return at once when
        // nothing is pending, which keeps the number of turns a real bound.
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return outcome;
}

TEST_F(SystemOpenerTest, RevealWithoutAFileManagerOpensEachContainingFolderOnce) {
    const fs::path folder = XdgTree::root / "Downloads";
    const fs::path other = XdgTree::root / "Other";
    fs::create_directories(folder);
    fs::create_directories(other);
    std::ofstream(folder / "report.csv") << "a,b\n";
    std::ofstream(folder / "report2.csv") << "c,d\n";
    std::ofstream(other / "x.txt") << "x\n";
    // Three files in two folders: the two reports share Downloads, so two lines are expected and
    // not three.
    const std::optional<Status> status = reveal_and_wait(
        *opener, {(folder / "report.csv").string(), (folder / "report2.csv").string(), (other / "x.txt").string()});
    ASSERT_TRUE(status.has_value()) << "no answer";
    ASSERT_TRUE(status->ok()) << status->error().description;
    // GIO hands a local folder to the handler's %u as its path.
    std::vector<std::string> lines = recorded_lines(2);
    std::sort(lines.begin(), lines.end());
    EXPECT_THAT(lines, ::testing::ElementsAre(folder.string(), other.string()));
}

TEST_F(SystemOpenerTest, RevealOfMissingFilesFails) {
    const fs::path folder = XdgTree::root / "Downloads";
    // The tree is shared by all tests of the process, so Downloads may already be there;
    // create_directories accepts that.
    fs::create_directories(folder);
    std::ofstream(folder / "kept.csv") << "a,b\n";
    const std::string missing = (XdgTree::root / "gone.csv").string();
    struct Case {
        std::vector<std::string> paths;
        std::string description;
        // How many folders the handler should still open although the answer is a failure. In the
        // last case it is 1, for the Downloads folder of kept.csv.
        std::size_t folders_opened;
    };
    const Case cases[] = {
        {{missing}, missing + ": No such file or directory", 0},
        {{"relative.csv"}, "not an absolute path: relative.csv", 0},
        // The files that are there are still shown; the answer names the ones that were not.
        {{missing, (folder / "kept.csv").string()}, missing + ": No such file or directory", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // SetUp clears the log once per test, while each case here counts its own lines.
        fs::remove(XdgTree::log);
        const std::optional<Status> status = reveal_and_wait(*opener, c.paths);
        ASSERT_TRUE(status.has_value()) << "no answer";
        ASSERT_FALSE(status->ok());
        EXPECT_EQ(status->error().description, c.description);
        EXPECT_EQ(recorded_lines(c.folders_opened).size(), c.folders_opened);
    }
}

}  // namespace
}  // namespace orvanta::platform
