/*
 * Passes renderer endings at chosen times to handle_renderer_ended, then checks the reloads asked
 * of a fake view and the lines left in recording diagnostics. RendererRecovery carries the time of
 * the last reload from one call to the next, so the endings of a scenario share one object and are
 * given in time order. Times are arguments, so no test has to wait.
 */
#include "window/renderer_recovery.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_toolkit.h"

namespace orvanta {
namespace {

using fakes::FakeWebView;
using fakes::RecordingDiagnostics;
using std::chrono::milliseconds;
using Cause = toolkit::RendererEnded::Cause;

// Far from the clock's zero, so even a last-reload time left at zero would lie well outside the
// interval.
const RendererRecovery::Clock::time_point T0{std::chrono::hours(100)};

struct Ending {
    milliseconds at;  // after T0
    bool reloads;
};

struct Case {
    const char* name;
    std::vector<Ending> endings;
};

TEST(RendererRecoveryTest, ReloadsAtMostOnceInTheInterval) {
    const milliseconds interval = RENDERER_RELOAD_INTERVAL;
    // The bound is inclusive: an end exactly one interval after a reload reloads again, one
    // millisecond earlier does not. That second reload restarts the count, so interval + 1 ms is
    // refused. In the last row the third end comes 200 ms after the second but interval + 100 ms
    // after the reload, and so reloads.
    const Case cases[] = {
        {"a single end reloads", {{milliseconds(0), true}}},
        {"an end right after the reload is left alone",
         {{milliseconds(0), true}, {milliseconds(300), false}, {milliseconds(900), false}}},
        {"just inside the interval is still too soon",
         {{milliseconds(0), true}, {interval - milliseconds(1), false}}},
        {"once the interval has passed it reloads again",
         {{milliseconds(0), true}, {interval, true}, {interval + milliseconds(1), false}}},
        // the interval counts from the last reload, not from the last end
        {"ends that were left alone do not push the next reload back",
         {{milliseconds(0), true}, {interval - milliseconds(100), false}, {interval + milliseconds(100), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each row, so a reload in one scenario cannot hold back the first of the next.
        RendererRecovery recovery;
        FakeWebView view;
        RecordingDiagnostics diagnostics;
        int expected_reloads = 0;
        for (const Ending& ending : c.endings) {
            handle_renderer_ended(recovery, diagnostics, view, {Cause::Killed, 9}, T0 + ending.at);
            // A running total, so a missing or extra reload shows up at the ending that caused it.
            expected_reloads += ending.reloads ? 1 : 0;
            EXPECT_EQ(view.reloads, expected_reloads) << "at " << ending.at.count() << " ms";
        }
        // one line for every end, whatever was done about it
        ASSERT_EQ(diagnostics.lines.size(), c.endings.size());
        for (std::size_t i = 0; i < c.endings.size(); ++i) {
            const std::string& line = diagnostics.lines[i];
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(line.rfind(std::string(RENDERER_ENDED_MESSAGE), 0), 0U) << line;
            // The phrase belongs to the refusal, so it must be absent exactly where a reload was
            // expected.
            EXPECT_EQ(line.find("reloaded less than") == std::string::npos, c.endings[i].reloads) << line;
        }
    }
}

TEST(RendererRecoveryTest, LineNamesTheCauseAndTheOutcome) {
    RendererRecovery recovery;
    FakeWebView view;
    RecordingDiagnostics diagnostics;
    handle_renderer_ended(recovery, diagnostics, view, {Cause::Crashed, 139}, T0);
    // Ten milliseconds after the first end falls inside the interval, which brings out the other
    // outcome's wording.
    handle_renderer_ended(recovery, diagnostics, view, {Cause::Abnormal, 1}, T0 + milliseconds(10));
    EXPECT_EQ(diagnostics.lines,
              (std::vector<std::string>{
                  "Sayfa islemi beklenmedik bicimde sona erdi: crashed (exit code 139); the page is reloaded",
                  "Sayfa islemi beklenmedik bicimde sona erdi: ended abnormally (exit code 1); the page is left "
                  "as it is, reloaded less than 10 s ago"}));
}

TEST(RendererRecoveryTest, AFailedReloadIsReportedOnTheSameLine) {
    RendererRecovery recovery;
    FakeWebView view;
    // Set before the call, so the reload fails and its reason must end up in the line.
    view.reload_failure = "the web view no longer exists";
    RecordingDiagnostics diagnostics;
    handle_renderer_ended(recovery, diagnostics, view, {Cause::Killed, 9}, T0);
    EXPECT_EQ(diagnostics.lines,
              (std::vector<std::string>{"Sayfa islemi beklenmedik bicimde sona erdi: killed (exit code 9); the page "
                                        "could not be reloaded: the web view no longer exists"}));
}

}  // namespace
}  // namespace orvanta
