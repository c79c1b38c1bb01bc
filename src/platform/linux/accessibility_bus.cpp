// Whether an assistive technology is active, from the desktop's accessibility bus launcher on
// the session bus: org.a11y.Bus at /org/a11y/bus, whose org.a11y.Status properties IsEnabled
// (any client, such as a magnifier or an inspector) and ScreenReaderEnabled change with the
// desktop's settings and announce it with PropertiesChanged.

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

constexpr char SERVICE[] = "org.a11y.Bus";
constexpr char PATH[] = "/org/a11y/bus";
constexpr char STATUS[] = "org.a11y.Status";
constexpr int CALL_TIMEOUT_MS = 5000;

struct State {
    std::function<void(bool)> changed;
    GDBusConnection* bus = nullptr;
    GCancellable* cancellable = g_cancellable_new();
    guint subscription = 0;
    guint name_watch = 0;
    bool enabled = false;
    bool screen_reader = false;
    bool reported = false;
    bool gone = false;

    void report() {
        const bool active = enabled || screen_reader;
        if (gone || active == reported) return;
        reported = active;
        if (changed) changed(active);
    }

    // The properties named in a{sv}; others stay as they were.
    void take(GVariant* properties) {
        gboolean value = FALSE;
        if (g_variant_lookup(properties, "IsEnabled", "b", &value)) enabled = value;
        if (g_variant_lookup(properties, "ScreenReaderEnabled", "b", &value)) screen_reader = value;
        report();
    }
};

using Shared = std::shared_ptr<State>;

void free_shared(gpointer data) { delete static_cast<Shared*>(data); }

void properties_answered(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Shared> state(static_cast<Shared*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply) return;  // no launcher after all, or it did not answer: nothing is active
    if ((*state)->gone) {
        g_variant_unref(reply);
        return;
    }
    GVariant* properties = g_variant_get_child_value(reply, 0);
    (*state)->take(properties);
    g_variant_unref(properties);
    g_variant_unref(reply);
}

void ask_properties(const Shared& state) {
    // Never starts the launcher: a desktop without one has no assistive technology running.
    g_dbus_connection_call(state->bus, SERVICE, PATH, "org.freedesktop.DBus.Properties", "GetAll",
                           g_variant_new("(s)", STATUS), G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           CALL_TIMEOUT_MS, state->cancellable, &properties_answered, new Shared(state));
}

void properties_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
    const Shared& state = *static_cast<Shared*>(data);
    if (state->gone || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    GVariant* invalidated = g_variant_get_child_value(parameters, 2);
    state->take(changed);
    // Changed without its value: asked again.
    if (g_variant_n_children(invalidated) > 0) ask_properties(state);
    g_variant_unref(invalidated);
    g_variant_unref(changed);
}

void launcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    const Shared& state = *static_cast<Shared*>(data);
    if (!state->gone) ask_properties(state);
}

void launcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    const Shared& state = *static_cast<Shared*>(data);
    state->enabled = false;
    state->screen_reader = false;
    state->report();
}

void bus_ready(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Shared> state(static_cast<Shared*>(data));
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus) return;
    if ((*state)->gone) {
        g_object_unref(bus);
        return;
    }
    State& s = **state;
    s.bus = bus;
    s.subscription = g_dbus_connection_signal_subscribe(
        bus, SERVICE, "org.freedesktop.DBus.Properties", "PropertiesChanged", PATH, STATUS, G_DBUS_SIGNAL_FLAGS_NONE,
        &properties_changed, new Shared(*state), &free_shared);
    // The launcher may start (or start again) after the shell: its properties are read each
    // time it appears, and once at once when it is already there.
    s.name_watch = g_bus_watch_name_on_connection(bus, SERVICE, G_BUS_NAME_WATCHER_FLAGS_NONE, &launcher_appeared,
                                                  &launcher_vanished, new Shared(*state), &free_shared);
}

class AccessibilityBus final : public AccessibilityWatch {
public:
    explicit AccessibilityBus(std::function<void(bool)> changed) : state_(std::make_shared<State>()) {
        state_->changed = std::move(changed);
        g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable, &bus_ready, new Shared(state_));
    }

    ~AccessibilityBus() override {
        state_->gone = true;
        state_->changed = nullptr;
        g_cancellable_cancel(state_->cancellable);
        if (state_->name_watch != 0) g_bus_unwatch_name(state_->name_watch);
        if (state_->bus) {
            if (state_->subscription != 0) g_dbus_connection_signal_unsubscribe(state_->bus, state_->subscription);
            g_object_unref(state_->bus);
            state_->bus = nullptr;
        }
        g_object_unref(state_->cancellable);
        state_->cancellable = nullptr;
    }

private:
    Shared state_;
};

}  // namespace

std::unique_ptr<AccessibilityWatch> watch_accessibility(std::function<void(bool)> changed) {
    return std::make_unique<AccessibilityBus>(std::move(changed));
}

}  // namespace orvanta::platform
