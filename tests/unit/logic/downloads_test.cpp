/*
 * Feeds start and finish events to handle_download and checks which paths reach the opener. A
 * start records its destination in the table under the address text, and a finish takes that entry
 * out again. A successful finish hands the event's own path, or else the recorded one, to the
 * RevealBatcher. The batcher gathers paths until the scheduled delay runs out and then sends them
 * to the opener as one request, so a test sees nothing revealed before it calls time_passes.
 * Failed reveals end up as lines in the diagnostics. The last tests use real threads to check the
 * table's locking.
 */
#include "navigation/downloads.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_toolkit.h"

namespace orvanta {
namespace {

using fakes::ManualScheduler;
using fakes::parse_url;
using fakes::RecordingDiagnostics;
using fakes::RecordingOpener;

class DownloadHook : public ::testing::Test {
protected:
    void started(const char* address, const char* destination) {
        // True is expected for a finish that reveals nothing as well: the result says the event
        // was handled, not that a file was shown.
        EXPECT_TRUE(handle_download(table, *reveals, toolkit::DownloadStarted{parse_url(address), destination}));
    }
    // Each finish on its own: the gathering time passes before the next event.
    void finished(const char* address, std::optional<std::string> path, bool success) {
        finished_together(address, std::move(path), success);
        scheduler.time_passes();
    }
    // Leaves the clock standing, so that several finishes can land in one batch; the test then
    // calls time_passes itself.
    void finished_together(const char* address, std::optional<std::string> path, bool success) {
        EXPECT_TRUE(handle_download(table, *reveals,
                                    toolkit::DownloadFinished{parse_url(address), std::move(path), success}));
    }

    DownloadDestinations table;
    RecordingOpener opener;
    RecordingDiagnostics diagnostics;
    ManualScheduler scheduler;
    // Has to stay below the three members it is built from: members are initialised in the order
    // of declaration, and destroyed in reverse, so the batcher also goes before what it was given.
    std::shared_ptr<RevealBatcher> reveals = RevealBatcher::create(opener, diagnostics, scheduler.schedule());
};

constexpr const char* REPORT = "https://app.orvanta.com/api/files/7?format=pdf";

TEST_F(DownloadHook, FinishWithoutPathRevealsTheRecordedDestination) {
    started(REPORT, "/home/u/Downloads/rapor.pdf");
    EXPECT_TRUE(opener.revealed.empty());
    finished(REPORT, std::nullopt, true);

    EXPECT_EQ(opener.revealed, std::vector<std::string>{"/home/u/Downloads/rapor.pdf"});
    // Zero entries show that the finish took the destination out instead of only reading it.
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(diagnostics.lines.empty());
}

// The recorded entry has to go even when its path is not used. If it stayed, a later finish of the
// same address without a path would reveal the outdated "rapor.pdf".
TEST_F(DownloadHook, EventPathWinsOverTheRecordedOne) {
    started(REPORT, "/home/u/Downloads/rapor.pdf");
    finished(REPORT, "/home/u/Downloads/rapor (1).pdf", true);

    EXPECT_EQ(opener.revealed, std::vector<std::string>{"/home/u/Downloads/rapor (1).pdf"});
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(DownloadHook, OverlappingDownloadsOfOneUrl) {
    started(REPORT, "/d/first.pdf");
    started(REPORT, "/d/second.pdf");  // replaces the first destination
    EXPECT_EQ(table.size(), 1u);

    finished(REPORT, std::nullopt, true);  // takes the entry, which by now is the second one
    EXPECT_EQ(opener.revealed, std::vector<std::string>{"/d/second.pdf"});
    EXPECT_EQ(table.size(), 0u);

    finished(REPORT, "/d/second-final.pdf", true);  // nothing recorded any more: its own path
    // The helper lets the time pass after each finish, so these are two requests; the opener's
    // list of paths keeps growing across them.
    EXPECT_EQ(opener.revealed, (std::vector<std::string>{"/d/second.pdf", "/d/second-final.pdf"}));
    EXPECT_TRUE(diagnostics.lines.empty());
}

// Two starts leave one entry, "/d/b.pdf". The first finish takes it; the second has neither a path
// of its own nor an entry, and is dropped without a diagnostics line. "/d/a.pdf" is never shown.
TEST_F(DownloadHook, SecondFinishWithoutAnyPathShowsNothing) {
    started(REPORT, "/d/a.pdf");
    started(REPORT, "/d/b.pdf");
    finished(REPORT, std::nullopt, true);
    finished(REPORT, std::nullopt, true);

    EXPECT_EQ(opener.revealed, std::vector<std::string>{"/d/b.pdf"});
    EXPECT_TRUE(diagnostics.lines.empty());
}

// Runs the failure once with a path in the event and once without, as both must clear the table.
// An entry left behind would let a later finish without a path reveal the file of a failed
// download.
TEST_F(DownloadHook, FailedDownloadShowsNothingAndForgetsItsEntry) {
    started(REPORT, "/d/rapor.pdf");
    finished(REPORT, "/d/rapor.pdf", false);
    EXPECT_EQ(table.size(), 0u);

    started(REPORT, "/d/rapor.pdf");
    finished(REPORT, std::nullopt, false);
    EXPECT_EQ(table.size(), 0u);

    EXPECT_TRUE(opener.revealed.empty());
    EXPECT_TRUE(diagnostics.lines.empty());
}

// The query and the fragment belong to the key. The finishes with "?v=2" and "#x" are handled but
// find nothing, and the entry stays in the table for the last finish, whose ":443" disappears in
// parsing.
TEST_F(DownloadHook, OnlyTheSameUrlTextMatches) {
    started("https://app.orvanta.com/api/files/7", "/d/7.pdf");
    finished("https://app.orvanta.com/api/files/7?v=2", std::nullopt, true);
    finished("https://app.orvanta.com/api/files/7#x", std::nullopt, true);
    EXPECT_TRUE(opener.revealed.empty());
    EXPECT_EQ(table.size(), 1u);

    // Same text after parsing: a written default port is dropped.
    finished("https://app.orvanta.com:443/api/files/7", std::nullopt, true);
    EXPECT_EQ(opener.revealed, std::vector<std::string>{"/d/7.pdf"});
}

TEST_F(DownloadHook, BlobAndDataAddressesAreKeyedByTheirText) {
    constexpr const char* blob = "blob:https://app.orvanta.com/3b0e4f6a-93c1-4d8e-b7f2-1a2b3c4d5e6f";
    constexpr const char* data = "data:text/csv;charset=utf-8,ad%2Csoyad%0AAli%2CVeli";
    started(blob, "/d/export.zip");
    started(data, "/d/liste.csv");
    EXPECT_EQ(table.size(), 2u);

    // Finished in the reverse order of starting, so that a table handing out entries by age
    // instead of by address would give the wrong file.
    finished(data, std::nullopt, true);
    finished(blob, std::nullopt, true);

    EXPECT_EQ(opener.revealed, (std::vector<std::string>{"/d/liste.csv", "/d/export.zip"}));
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(DownloadHook, RevealFailureWritesOneLine) {
    opener.reveal_failure = "the file no longer exists";
    started(REPORT, "/d/rapor.pdf");
    finished(REPORT, std::nullopt, true);

    // The opener notes the path before it reports the failure, so this proves that the reveal was
    // really attempted.
    EXPECT_EQ(opener.revealed, std::vector<std::string>{"/d/rapor.pdf"});
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Indirilen dosya Finder'da gosterilemedi: the file no longer exists"});
}

TEST_F(DownloadHook, SuccessWithNoPathAtAllShowsNothing) {
    finished(REPORT, std::nullopt, true);
    EXPECT_TRUE(opener.revealed.empty());
    EXPECT_TRUE(diagnostics.lines.empty());
}

// Five files, two batches. The first gathers 2, 1 and 4 while 3 has failed; file 5 finishes after
// the delay and goes into the second.
TEST_F(DownloadHook, DownloadsFinishingTogetherAreShownWithOneRequest) {
    const char* const files[] = {"https://app.orvanta.com/api/files/1", "https://app.orvanta.com/api/files/2",
                                 "https://app.orvanta.com/api/files/3"};
    started(files[0], "/d/1.csv");
    started(files[1], "/d/2.csv");
    started(files[2], "/d/3.csv");
    finished_together(files[1], std::nullopt, true);
    finished_together(files[0], "/d/1 (1).csv", true);
    finished_together(files[2], "/d/3.csv", false);  // a failed one is not shown
    // This address was never started, so the path can only come from the event.
    finished_together("https://app.orvanta.com/api/files/4", "/d/4.csv", true);
    // Nothing is shown before the gathering time has passed, and it is asked for once.
    EXPECT_TRUE(opener.reveal_requests.empty());
    EXPECT_EQ(scheduler.delays, std::vector<std::chrono::milliseconds>{REVEAL_GATHER_TIME});

    scheduler.time_passes();
    // The paths stand in the order of finishing, not of starting: 2 comes before 1. File 2 uses
    // its recorded path, while "/d/1 (1).csv" from the event replaces the recorded "/d/1.csv".
    EXPECT_EQ(opener.reveal_requests,
              (std::vector<std::vector<std::string>>{{"/d/2.csv", "/d/1 (1).csv", "/d/4.csv"}}));

    // A download finishing after that starts a batch of its own.
    finished_together("https://app.orvanta.com/api/files/5", "/d/5.csv", true);
    scheduler.time_passes();
    EXPECT_EQ(opener.reveal_requests.size(), 2u);
    EXPECT_EQ(opener.reveal_requests.back(), std::vector<std::string>{"/d/5.csv"});
    // One delay for each batch: the first batch's delay is used up, so the next path has to ask
    // for a new one.
    EXPECT_EQ(scheduler.delays.size(), 2u);
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST_F(DownloadHook, TheFileManagersLateAnswerIsReportedOncePerRequest) {
    // Makes the opener keep the done callback in unanswered instead of calling it during the
    // reveal.
    opener.answer_later = true;
    finished_together(REPORT, "/d/a.pdf", true);
    finished_together(REPORT, "/d/b.pdf", true);
    scheduler.time_passes();
    // Two files in one request give one callback, hence one diagnostics line below. The assertion
    // stops the test before index 0 is used on an empty list.
    ASSERT_EQ(opener.unanswered.size(), 1u);
    // The hook and the batch have long returned; the answer comes when the file manager gives it.
    EXPECT_TRUE(diagnostics.lines.empty());
    opener.unanswered[0](make_error("the file manager refuses"));
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Indirilen dosya Finder'da gosterilemedi: the file manager refuses"});
}

// Scheduled work can outlive the batcher. When it runs after the owner's reset it must find
// nothing to do and send no request, although a path had been added.
TEST(RevealBatcher, WorkScheduledAfterItsOwnerLetItGoDoesNothing) {
    RecordingOpener opener;
    RecordingDiagnostics diagnostics;
    ManualScheduler scheduler;
    std::shared_ptr<RevealBatcher> reveals = RevealBatcher::create(opener, diagnostics, scheduler.schedule());
    reveals->add("/d/a.pdf");
    reveals.reset();
    // Without this check the test would also pass if add had scheduled nothing at all.
    ASSERT_EQ(scheduler.pending(), 1u);
    scheduler.time_passes();
    EXPECT_TRUE(opener.reveal_requests.empty());
}

// An opener that, while revealing, has another thread use the table. If the hook still held
// the table's lock during the reveal, that thread could not finish until the reveal returned.
class TableUsingOpener final : public toolkit::Opener {
public:
    explicit TableUsingOpener(DownloadDestinations& table) : table_(table) {}

    Status open_with_default_handler(std::string_view) override { return {}; }
    void reveal_in_folder(std::vector<std::string>, RevealDone done) override {
        // The future is kept in a member because the destructor of a future from std::async waits
        // for its thread. A temporary here would block inside the reveal, and for good if the lock
        // were held.
        other_thread = std::async(std::launch::async, [this] { table_.record("https://probe/", "/probe"); });
        // The limit turns a held lock into a failed check instead of a hang: the wait runs out,
        // the flag stays false, the reveal returns, and the other thread can then finish.
        table_was_free = other_thread.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        done({});
    }

    std::future<void> other_thread;  // joined after the hook has returned
    bool table_was_free = false;

private:
    DownloadDestinations& table_;
};

TEST(DownloadDestinationsLock, IsNotHeldWhileRevealing) {
    // Declared before the opener so that it is destroyed after it. The opener's future waits for
    // its thread on destruction, so that thread cannot reach a table that is already gone.
    DownloadDestinations table;
    TableUsingOpener opener(table);
    RecordingDiagnostics diagnostics;
    ManualScheduler scheduler;
    std::shared_ptr<RevealBatcher> reveals = RevealBatcher::create(opener, diagnostics, scheduler.schedule());

    EXPECT_TRUE(handle_download(table, *reveals, toolkit::DownloadStarted{parse_url(REPORT), "/d/rapor.pdf"}));
    EXPECT_TRUE(handle_download(table, *reveals, toolkit::DownloadFinished{parse_url(REPORT), std::nullopt, true}));
    // The two events only queue the path; the reveal, and with it the other thread's use of the
    // table, happens in here.
    scheduler.time_passes();

    // An invalid future means the reveal never ran, and calling get on one is undefined.
    ASSERT_TRUE(opener.other_thread.valid());
    opener.other_thread.get();
    EXPECT_TRUE(opener.table_was_free);
    EXPECT_EQ(table.take("https://probe/"), "/probe");
}

// Several threads record and take at once: each on keys of its own, and all on one shared key.
// The end state must be exactly what the operations leave behind, with no entry lost, doubled
// or mixed up.
TEST(DownloadDestinationsLock, ConcurrentRecordAndTakeKeepTheTableConsistent) {
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 2000;
    const std::string shared = "blob:https://app.orvanta.com/shared";
    DownloadDestinations table;
    // One counter per thread: the threads write to different elements, so no lock is needed, and
    // the values are read only after the joins.
    std::vector<int> own_mismatches(THREADS, 0);
    std::vector<int> shared_bad_values(THREADS, 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value because the loop changes it while threads run.
        // The rest is captured by reference and must live until the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                const std::string key = "https://app.orvanta.com/api/" + std::to_string(t) + "/" + std::to_string(i);
                const std::string destination = "/d/" + std::to_string(t) + "-" + std::to_string(i);
                table.record(key, destination);
                // Odd keys are taken back at once and even ones stay. No other thread uses these
                // keys, so an empty result or a different value counts as a mismatch.
                if (i % 2 == 1 && table.take(key) != destination) {
                    ++own_mismatches[static_cast<std::size_t>(t)];
                }
                table.record(shared, "/d/shared-" + std::to_string(t));
                const std::optional<std::string> taken = table.take(shared);
                // Another thread may have taken the entry in between, or replaced it with its own,
                // so an empty result and any thread's value are both fine. Only text that no
                // thread recorded is wrong.
                if (taken && !taken->starts_with("/d/shared-")) {
                    ++shared_bad_values[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(own_mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
        EXPECT_EQ(shared_bad_values[static_cast<std::size_t>(t)], 0) << "thread " << t;
    }
    // Every thread takes the shared key right after recording it, and the last operation on it
    // is a take, so it is gone; what remains are the even-numbered own keys.
    EXPECT_FALSE(table.take(shared).has_value());
    // 4 threads with 2000 keys each, half of them taken: 4000 entries remain.
    EXPECT_EQ(table.size(), static_cast<std::size_t>(THREADS * PER_THREAD / 2));
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < PER_THREAD; i += 2) {
            const std::string key = "https://app.orvanta.com/api/" + std::to_string(t) + "/" + std::to_string(i);
            // Thread 1 with i = 2, for example, must still have "/d/1-2" under ".../api/1/2".
            // Taking the entries here is also what empties the table for the last check.
            ASSERT_EQ(table.take(key), "/d/" + std::to_string(t) + "-" + std::to_string(i)) << key;
        }
    }
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace orvanta
