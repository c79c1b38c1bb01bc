// The watch of the desktop's accessibility bus launcher against a launcher of the test's own
// on a private session bus: what it reads when it starts, what it hears later, and the
// launcher leaving.

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

// GDBus serves a property only if this description declares it, so a switch added to get() needs a
// line here too.
constexpr char STATUS_XML[] =
    "<node><interface name='org.a11y.Status'>"
    "<property name='IsEnabled' type='b' access='readwrite'/>"
    "<property name='ScreenReaderEnabled' type='b' access='readwrite'/>"
    "</interface></node>";

// org.a11y.Bus with its two switches, on the test's session bus.
struct Launcher {
    bool is_enabled = false;
    bool screen_reader = false;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    // Zero means nothing is held, for this id and the next; the clean-up relies on it when start()
    // stopped early.
    guint object = 0;
    guint name = 0;

    // A plain C callback, so the launcher arrives through the user data given at registration.
    // With only two properties declared, a name other than IsEnabled can only be
    // ScreenReaderEnabled.
    static GVariant* get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                         gpointer data) {
        const auto* self = static_cast<Launcher*>(data);
        return g_variant_new_boolean(std::string(property) == "IsEnabled" ? self->is_enabled : self->screen_reader);
    }

    void start() {
        // The session bus is found through DBUS_SESSION_BUS_ADDRESS, which the fixture has pointed
        // at its private bus; start() therefore needs SetUp to have run.
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus, nullptr);
        node = g_dbus_node_info_new_for_xml(STATUS_XML, nullptr);
        static const GDBusInterfaceVTable vtable{nullptr, &Launcher::get, nullptr, {}};
        // Registered before the name is requested, so a client that sees org.a11y.Bus appear can
        // already read its properties.
        object = g_dbus_connection_register_object(bus, "/org/a11y/bus", node->interfaces[0], &vtable, this, nullptr,
                                                   nullptr);
        // Only sends the request: the name is not necessarily owned when start() returns, and the
        // tests wait by turning the main context.
        name = g_bus_own_name_on_connection(bus, "org.a11y.Bus", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    // Changes a switch and says so, as the launcher does when the desktop's setting changes.
    void set(const char* property, bool value) {
        (std::string(property) == "IsEnabled" ? is_enabled : screen_reader) = value;
        GVariantBuilder changed;
        // Ended and consumed by g_variant_new below, so it needs no clearing of its own.
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", property, g_variant_new_boolean(value));
        // A null destination broadcasts the signal. Its three values are the interface, the
        // changed properties with their new values, and the names of invalidated ones; the null
        // builder stands for an empty list there.
        g_dbus_connection_emit_signal(bus, nullptr, "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                      "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", "org.a11y.Status", &changed, nullptr), nullptr);
    }

    // May be called twice, by a test and again by the destructor: clearing the id makes the second
    // call do nothing.
    void leave() {
        if (name != 0) g_bus_unown_name(name);
        name = 0;
    }

    // The name goes first, so that clients see the launcher leave before its object does, and the
    // connection goes last because unregistering needs it.
    ~Launcher() {
        leave();
        if (object != 0) g_dbus_connection_unregister_object(bus, object);
        if (node) g_dbus_node_info_unref(node);
        if (bus) g_object_unref(bus);
    }
};

class AccessibilityWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before g_test_dbus_up replaces it, for TearDown to put back.
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_address_ = old;
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
    }

    void TearDown() override {
        // The watch goes before the launcher, so the launcher's departure is not reported to it.
        // The short turn then lets queued work finish and drop its references: g_test_dbus_down
        // waits for the shared session connection to be destroyed.
        watch_.reset();
        launcher_.reset();
        turn_until([] { return false; }, std::chrono::milliseconds(100));
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
        if (saved_address_) setenv("DBUS_SESSION_BUS_ADDRESS", saved_address_->c_str(), 1);
    }

    void start_watch() {
        // The callback holds the fixture's address, so the watch must be gone before the fixture
        // is.
        watch_ = watch_accessibility([this](bool active) { reports_.push_back(active); });
    }

    // Turns GIO's main context, as the shell's run loop does, until done() or the time is up.
    template <typename Done>
    static bool turn_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            // FALSE keeps the call from blocking; otherwise a quiet bus could hold it past the
            // limit. The pause when nothing was dispatched avoids a busy loop. A done() that stays
            // false turns this into a fixed wait.
            if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    bool reports_are(const std::vector<bool>& expected) {
        // Matches the whole history in order, and returns at the first match; a surplus report
        // arriving afterwards shows in the next comparison.
        return turn_until([&] { return reports_ == expected; });
    }

    GTestDBus* bus_ = nullptr;
    std::optional<std::string> saved_address_;
    std::unique_ptr<Launcher> launcher_;
    std::unique_ptr<AccessibilityWatch> watch_;
    std::vector<bool> reports_;
};

TEST_F(AccessibilityWatchTest, ReadsEitherSwitchAtStartAndReportsOnlyChanges) {
    struct Case {
        bool is_enabled;
        bool screen_reader;
        std::vector<bool> first;
    };
    const Case cases[] = {
        {true, false, {true}},   // a magnifier or another client
        {false, true, {true}},   // a screen reader
        {true, true, {true}},    // both: one report
        {false, false, {}},      // nothing active: nothing to say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.is_enabled) + "/" + std::to_string(c.screen_reader));
        // Watch first, then launcher, then the list: the old launcher leaving must not add a
        // report to the next case.
        watch_.reset();
        launcher_.reset();
        reports_.clear();
        launcher_ = std::make_unique<Launcher>();
        // Set before start() and without set(), so no change signal is sent and the watch can
        // learn the values only by reading them.
        launcher_->is_enabled = c.is_enabled;
        launcher_->screen_reader = c.screen_reader;
        launcher_->start();
        start_watch();
        if (c.first.empty()) {
            // Silence can be shown only by waiting: the half second has to run out without a
            // report.
            EXPECT_FALSE(turn_until([&] { return !reports_.empty(); }, std::chrono::milliseconds(500)));
        } else {
            EXPECT_TRUE(reports_are(c.first)) << reports_.size();
        }
    }
}

TEST_F(AccessibilityWatchTest, HearsTheSwitchesChangeLaterAndTheLauncherLeave) {
    launcher_ = std::make_unique<Launcher>();
    launcher_->start();
    start_watch();
    // nothing active yet; the watch has read that before the launcher changes anything
    EXPECT_FALSE(turn_until([&] { return !reports_.empty(); }, std::chrono::milliseconds(500)));

    launcher_->set("ScreenReaderEnabled", true);
    // The desktop counts as active while at least one switch is on, so the first one turned on is
    // the change to report.
    EXPECT_TRUE(reports_are({true}));
    // another switch on while one is already: no second report
    launcher_->set("IsEnabled", true);
    // IsEnabled is still on, so the state remains active through both changes and the list stays
    // at one entry.
    launcher_->set("ScreenReaderEnabled", false);
    EXPECT_FALSE(turn_until([&] { return reports_.size() > 1; }, std::chrono::milliseconds(500)));
    launcher_->set("IsEnabled", false);
    // The last switch went off, and only now does the state change to inactive.
    EXPECT_TRUE(reports_are({true, false}));

    launcher_->set("IsEnabled", true);
    EXPECT_TRUE(reports_are({true, false, true}));
    // the launcher gone: nobody is listening any more
    launcher_->leave();
    // No property changes here; losing the bus name alone has to end the active state.
    EXPECT_TRUE(reports_are({true, false, true, false}));
}

TEST_F(AccessibilityWatchTest, NoLauncherNoReportAndOneThatStartsLaterIsRead) {
    start_watch();
    EXPECT_FALSE(turn_until([&] { return !reports_.empty(); }, std::chrono::milliseconds(500)));
    launcher_ = std::make_unique<Launcher>();
    launcher_->screen_reader = true;
    // The name appears while the watch is already running, and the switch set beforehand has to be
    // read then.
    launcher_->start();
    EXPECT_TRUE(reports_are({true}));
}

TEST_F(AccessibilityWatchTest, NothingIsReportedOnceTheWatchIsGone) {
    launcher_ = std::make_unique<Launcher>();
    launcher_->start();
    start_watch();
    // Time for the watch to find the launcher and read that both switches are off.
    turn_until([] { return false; }, std::chrono::milliseconds(300));
    launcher_->set("ScreenReaderEnabled", true);
    // The context is not turned between the signal and this line, so the change can still be on
    // its way when the watch goes. The wait that follows gives a late delivery the chance to show
    // up as a report.
    watch_.reset();
    turn_until([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace orvanta::platform
