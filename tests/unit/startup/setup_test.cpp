// The set-up step against a recording application: what the window is made of, the order of
// the steps, and what each failure does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "fakes/embedded_record.h"
#include "fakes/fake_toolkit.h"
#include "window/page_bridge.h"
#include "window/setup.h"

namespace orvanta::window {
namespace {

using ::testing::ElementsAre;
using fakes::FakeWindow;
using fakes::RecordingDiagnostics;
using fakes::RecordingOpener;

// Runs run_setup_with against SetupApplication, which keeps the window description, menu, handlers
// and timer tasks it is given and writes the main steps into a journal. The tests then play the
// toolkit's part: they call the stored hooks and listeners by hand and look at what reached the
// fake window, the opener and the diagnostics. RecordingDeepLinks writes to the same journal, so
// link steps and window steps are ordered in one list. Setting a failure field makes the matching
// step return an error.
class RecordingDeepLinks final : public toolkit::DeepLinks {
public:
    explicit RecordingDeepLinks(std::vector<std::string>& journal) : journal_(journal) {}
    std::vector<url::Url> links;
    std::optional<std::string> failure;
    std::vector<ArrivalListener> listeners;

    Result<std::vector<url::Url>> current() override {
        journal_.push_back("current deep links");
        // The journal entry is already written here, so a failed query still shows as a step that
        // was tried.
        if (failure) return make_error(*failure);
        return links;
    }
    void on_arrival(ArrivalListener listener) override {
        journal_.push_back("listen for deep links");
        listeners.push_back(std::move(listener));
    }

private:
    std::vector<std::string>& journal_;
};

class SetupApplication final : public toolkit::Application {
public:
    std::vector<std::string> journal;
    std::optional<toolkit::WindowDescription> description;
    std::optional<toolkit::MenuBar> menu;
    std::vector<MenuHandler> menu_handlers;
    std::optional<std::string> create_failure;
    std::optional<std::string> menu_failure;
    FakeWindow window;
    RecordingOpener opener_service;
    // Keeps a reference to journal, which is declared above it and is therefore built first and
    // destroyed last.
    RecordingDeepLinks links{journal};
    config::EmbeddedConfig record = testing::embedded_record();

    const config::EmbeddedConfig& config() const override { return record; }

    Status create_window(toolkit::WindowDescription made) override {
        journal.push_back("create window");
        if (create_failure) return make_error(*create_failure);
        description = std::move(made);
        return {};
    }
    toolkit::Window* find_window(std::string_view label) override {
        // There is no window until create_window has succeeded, and then only under the label it
        // was given; a step that looks it up too early gets null.
        return description && label == description->label ? &window : nullptr;
    }
    Status install_menu(const toolkit::MenuBar& bar) override {
        journal.push_back("install menu");
        if (menu_failure) return make_error(*menu_failure);
        menu = bar;
        return {};
    }
    void on_menu_event(MenuHandler handler) override {
        journal.push_back("menu handler");
        menu_handlers.push_back(std::move(handler));
    }
    toolkit::Opener& opener() override { return opener_service; }
    toolkit::DeepLinks& deep_links() override { return links; }
    // Tasks are kept and not run, so a test decides when the delay is over and needs no real
    // waiting.
    void run_later(std::chrono::milliseconds delay, std::function<void()> task) override {
        later.emplace_back(delay, std::move(task));
    }
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> later;
};

constexpr std::string_view ORIGIN = "https://app.orvanta.com";

TEST(RunSetup, DescribesTheMainWindowExactly) {
    SetupApplication app;
    RecordingDiagnostics diagnostics;
    ASSERT_TRUE(run_setup_with(app, diagnostics, ORIGIN).ok());
    ASSERT_TRUE(app.description.has_value());
    const auto& d = *app.description;
    EXPECT_EQ(d.label, "main");
    // ORIGIN has no path, so /projeler is added by the set-up step itself.
    EXPECT_EQ(d.initial_url.href(), "https://app.orvanta.com/projeler");
    EXPECT_EQ(d.title, "Orvanta");
    EXPECT_EQ(d.inner_size.width, 1280.0);
    EXPECT_EQ(d.inner_size.height, 820.0);
    EXPECT_EQ(d.min_inner_size.width, 1024.0);
    EXPECT_EQ(d.min_inner_size.height, 700.0);
    EXPECT_FALSE(d.drag_drop_handler);
    ASSERT_EQ(d.init_scripts.size(), 1u);
    EXPECT_EQ(d.init_scripts[0].source, PAGE_BRIDGE_SCRIPT);
    EXPECT_TRUE(d.init_scripts[0].top_level_only);
    // This checks only that the hooks are set; what they do is tested through
    // TheHooksReachTheShellsHandlers.
    EXPECT_TRUE(d.hooks.navigation && d.hooks.new_window && d.hooks.download && d.hooks.title_changed);
    EXPECT_TRUE(diagnostics.lines.empty());
}

// The window's first title and the product menu's label are the record's product name, as
// the rest of the identity is: a second record that names another product renames both and
// nothing else.
TEST(RunSetup, TitleAndProductMenuFollowTheRecordsProductName) {
    SetupApplication built;
    RecordingDiagnostics diagnostics;
    ASSERT_TRUE(run_setup_with(built, diagnostics, ORIGIN).ok());
    ASSERT_TRUE(built.description && built.menu);
    EXPECT_EQ(built.description->title, built.record.product_name);
    EXPECT_EQ(built.menu->menus.front().label, built.record.product_name);

    SetupApplication second;
    // The ampersand and the two-byte UTF-8 letters must reach the title and the label unchanged,
    // with no escaping added at this level.
    second.record.product_name = "Ornek & Atolye \xC3\x9Cr\xC3\xBCn";
    ASSERT_TRUE(run_setup_with(second, diagnostics, ORIGIN).ok());
    ASSERT_TRUE(second.description && second.menu);
    EXPECT_EQ(second.description->title, "Ornek & Atolye \xC3\x9Cr\xC3\xBCn");
    ASSERT_EQ(second.menu->menus.size(), built.menu->menus.size());
    EXPECT_EQ(second.menu->menus.front().label, "Ornek & Atolye \xC3\x9Cr\xC3\xBCn");
    EXPECT_TRUE(second.menu->menus.front().entries == built.menu->menus.front().entries);
    // Starts at 1 because menu 0 carries the product name in its label; its label and entries are
    // compared separately above.
    for (std::size_t m = 1; m < built.menu->menus.size(); ++m) {
        EXPECT_TRUE(second.menu->menus[m] == built.menu->menus[m]) << built.menu->menus[m].label;
    }
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(RunSetup, StepsRunInOrderAndTheMenuComesAfterTheWindow) {
    SetupApplication app;
    RecordingDiagnostics diagnostics;
    ASSERT_TRUE(run_setup_with(app, diagnostics, ORIGIN).ok());
    // Listening comes before the query for current links, so a link that arrives between the two
    // still finds a listener. The other order would leave a gap.
    EXPECT_THAT(app.journal, ElementsAre("create window", "install menu", "menu handler",
                                         "listen for deep links", "current deep links"));
    ASSERT_TRUE(app.menu.has_value());
    EXPECT_EQ(app.menu->menus.size(), 5u);
}

TEST(RunSetup, TheHooksReachTheShellsHandlers) {
    SetupApplication app;
    RecordingDiagnostics diagnostics;
    ASSERT_TRUE(run_setup_with(app, diagnostics, ORIGIN).ok());
    // The hooks are called after run_setup_with has returned, so what they refer to must outlive
    // that call; app and diagnostics do, as locals of this test.
    const auto& hooks = app.description->hooks;

    EXPECT_TRUE(hooks.navigation({fakes::parse_url("https://app.orvanta.com/x"), "https", true, false}));
    // Refusing the navigation is half of the result: the same call also hands the address to the
    // opener, as the next line checks.
    EXPECT_FALSE(hooks.navigation({fakes::parse_url("https://example.com/"), "https", true, false}));
    EXPECT_THAT(app.opener_service.opened, ElementsAre("https://example.com/"));

    // The title serves as a signal from the page here: this exact value makes the view print.
    hooks.title_changed(app.window.view, "__orvanta_print__");
    EXPECT_EQ(app.window.view.prints, 1);

    EXPECT_EQ(hooks.new_window({fakes::parse_url("ftp://example.com/"), "ftp", true, false}),
              toolkit::NewWindowResponse::Deny);
    EXPECT_THAT(diagnostics.lines, ElementsAre("Desteklenmeyen adres acilmadi: ftp"));

    // The download table travels with the hook: the recorded destination is used at the end.
    const auto file = fakes::parse_url("https://app.orvanta.com/api/files/a.csv");
    EXPECT_TRUE(hooks.download(toolkit::DownloadStarted{file, "/tmp/a.csv"}));
    // The finish event carries no path, so the /tmp/a.csv revealed below can come only from what
    // the start event recorded for the same URL.
    EXPECT_TRUE(hooks.download(toolkit::DownloadFinished{file, std::nullopt, true}));
    // Shown once the application's timer has run the gathering time out.
    EXPECT_TRUE(app.opener_service.revealed.empty());
    ASSERT_EQ(app.later.size(), 1u);
    EXPECT_EQ(app.later[0].first, std::chrono::milliseconds(1000));
    // Calling the task by hand stands for the 1000 ms having passed.
    app.later[0].second();
    EXPECT_THAT(app.opener_service.revealed, ElementsAre("/tmp/a.csv"));

    ASSERT_EQ(app.menu_handlers.size(), 1u);
    // The handler is given the application as an argument and reaches the window through it. This
    // entry loads the root of the origin, not the /projeler page the window starts on.
    app.menu_handlers[0](app, "file_load_script");
    EXPECT_THAT(app.window.view.navigated_hrefs(), ElementsAre("https://app.orvanta.com/"));
}

TEST(RunSetup, StartLinksAreRoutedAndLaterArrivalsToo) {
    SetupApplication app;
    app.links.links = {fakes::parse_url("orvanta://projeler/42?tab=notes#x")};
    RecordingDiagnostics diagnostics;
    ASSERT_TRUE(run_setup_with(app, diagnostics, ORIGIN).ok());
    EXPECT_THAT(app.window.view.navigated_hrefs(), ElementsAre("https://app.orvanta.com/projeler/42?tab=notes"));

    ASSERT_EQ(app.links.listeners.size(), 1u);
    // Without the slashes the link has no host, only the path "ayarlar", and still ends up as
    // /ayarlar under the origin.
    app.links.listeners[0]({fakes::parse_url("orvanta:ayarlar")});
    EXPECT_THAT(app.window.view.navigated_hrefs(),
                ElementsAre("https://app.orvanta.com/projeler/42?tab=notes", "https://app.orvanta.com/ayarlar"));
}

TEST(RunSetup, AFailingDeepLinkQueryIsIgnoredSilently) {
    SetupApplication app;
    app.links.failure = "deep-link service unavailable";
    RecordingDiagnostics diagnostics;
    // Unlike a failed window or menu, a failed link query leaves the set-up successful, with
    // nothing navigated and nothing reported.
    EXPECT_TRUE(run_setup_with(app, diagnostics, ORIGIN).ok());
    EXPECT_TRUE(app.window.view.navigations.empty());
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(RunSetup, AWindowThatCannotBeCreatedEndsSetupBeforeTheMenu) {
    SetupApplication app;
    app.create_failure = "no display";
    RecordingDiagnostics diagnostics;
    Status status = run_setup_with(app, diagnostics, ORIGIN);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().description, "no display");
    // The journal ends with the failed step: no menu or link listener is set up for a window that
    // does not exist.
    EXPECT_THAT(app.journal, ElementsAre("create window"));
}

TEST(RunSetup, AMenuThatCannotBeInstalledEndsSetup) {
    SetupApplication app;
    app.menu_failure = "menu bar refused";
    RecordingDiagnostics diagnostics;
    Status status = run_setup_with(app, diagnostics, ORIGIN);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().description, "menu bar refused");
    // The menu handler and the link steps are absent, because the error is returned as soon as the
    // menu is refused.
    EXPECT_THAT(app.journal, ElementsAre("create window", "install menu"));
}

TEST(RunSetupDeathTest, AMalformedOriginIsFatal) {
    EXPECT_EXIT(
        {
            SetupApplication app;
            RecordingDiagnostics diagnostics;
            (void)run_setup_with(app, diagnostics, "https://[app.orvanta.com");
        },
        ::testing::KilledBySignal(SIGABRT), "^APP_ORIGIN gecerli bir URL: .+\n$");
}

}  // namespace
}  // namespace orvanta::window
