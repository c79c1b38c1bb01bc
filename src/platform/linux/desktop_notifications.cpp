// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), which every Linux desktop provides.
// Calls are asynchronous: the run loop turns GIO's main context, and the answers and the
// service's signals arrive there.

#include <gio/gio.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
constexpr int CALL_TIMEOUT_MS = 25000;
constexpr std::uint32_t LARGEST_ICON = 256;

struct Shown {
    std::uint32_t server_id = 0;  // 0 until the service answered Notify
    bool withdrawn = false;       // withdrawn before the service answered
    std::function<void()> clicked;
    std::function<void()> closed;
    // Kept until it is sent: the first notification waits for the service's capabilities.
    std::optional<DesktopNotification> unsent;
};

// What the asynchronous answers and the signal subscription reach. It outlives the notifier
// only as long as a call is still on its way.
struct State {
    GDBusConnection* bus = nullptr;
    guint action_subscription = 0;
    guint closed_subscription = 0;
    std::map<DesktopNotifications::Handle, Shown> shown;
    bool gone = false;
    // Whether the service reads the body as markup; unknown until it said.
    std::optional<bool> body_markup;
    bool asked_capabilities = false;
    std::string app_name;
    std::string identifier;

    DesktopNotifications::Handle handle_of(std::uint32_t server_id) const {
        for (const auto& [handle, entry] : shown) {
            if (entry.server_id == server_id && server_id != 0) return handle;
        }
        return 0;
    }
};

void close_on_server(GDBusConnection* bus, std::uint32_t server_id) {
    if (!bus) return;
    g_dbus_connection_call(bus, SERVICE, PATH, INTERFACE, "CloseNotification", g_variant_new("(u)", server_id),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, nullptr, nullptr);
}

struct NotifyCall {
    std::shared_ptr<State> state;
    DesktopNotifications::Handle handle;
};

void notify_answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    State& state = *call->state;
    const auto it = state.shown.find(call->handle);
    if (!reply) {
        // No service, or one that refused: nothing is shown, and nothing more will come.
        g_error_free(error);
        if (it != state.shown.end()) state.shown.erase(it);
        return;
    }
    std::uint32_t server_id = 0;
    g_variant_get(reply, "(u)", &server_id);
    g_variant_unref(reply);
    if (it == state.shown.end()) return;
    if (it->second.withdrawn || state.gone) {
        close_on_server(state.bus, server_id);
        state.shown.erase(it);
        return;
    }
    it->second.server_id = server_id;
}

// The body is the page's text. A service that reads markup in it would otherwise show the
// page's links and images (<a href>, <img src="file:…">); escaped, it shows the text as written.
std::string body_text(const State& state, const std::string& body) {
    if (!state.body_markup.value_or(false)) return body;
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    std::string text(escaped);
    g_free(escaped);
    return text;
}

void send_notify(const std::shared_ptr<State>& state, DesktopNotifications::Handle handle,
                 const DesktopNotification& notification) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // "default" is the notification itself: a click on its body.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(state->identifier.c_str()));
    const std::uint32_t w = notification.icon_width;
    const std::uint32_t h = notification.icon_height;
    if (w > 0 && h > 0 && w <= LARGEST_ICON && h <= LARGEST_ICON &&
        notification.icon_rgba.size() == std::size_t{w} * h * 4) {
        GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, notification.icon_rgba.data(),
                                                     notification.icon_rgba.size(), 1);
        g_variant_builder_add(&hints, "{sv}", "image-data",
                              g_variant_new("(iiibii@ay)", static_cast<gint32>(w), static_cast<gint32>(h),
                                            static_cast<gint32>(w * 4), TRUE, 8, 4, pixels));
    }
    const std::string body = body_text(*state, notification.body);
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", state->app_name.c_str(), 0u, state->identifier.c_str(),
                      notification.title.c_str(), body.c_str(), &actions, &hints, -1);
    // No auto start: a desktop without the service shows nothing rather than waiting.
    g_dbus_connection_call(state->bus, SERVICE, PATH, INTERFACE, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, &notify_answered,
                           new NotifyCall{state, handle});
}

struct CapabilitiesCall {
    std::shared_ptr<State> state;
};

void capabilities_answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CapabilitiesCall> call(static_cast<CapabilitiesCall*>(data));
    const std::shared_ptr<State>& state = call->state;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    bool markup = false;
    if (reply) {
        GVariantIter* capabilities = nullptr;
        const gchar* capability = nullptr;
        g_variant_get(reply, "(as)", &capabilities);
        while (g_variant_iter_loop(capabilities, "&s", &capability)) {
            if (g_strcmp0(capability, "body-markup") == 0) markup = true;
        }
        g_variant_iter_free(capabilities);
        g_variant_unref(reply);
    } else {
        g_error_free(error);
    }
    state->body_markup = markup;
    for (auto it = state->shown.begin(); it != state->shown.end();) {
        if (!it->second.unsent) {
            ++it;
            continue;
        }
        if (it->second.withdrawn || state->gone || !reply) {
            // Withdrawn while waiting, or no service to show it.
            it = state->shown.erase(it);
            continue;
        }
        const DesktopNotification notification = std::move(*it->second.unsent);
        it->second.unsent.reset();
        send_notify(state, it->first, notification);
        ++it;
    }
}

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
               GVariant* parameters, gpointer data) {
    State& state = *static_cast<State*>(data);
    if (state.gone) return;
    std::uint32_t server_id = 0;
    std::function<void()> callback;
    if (g_strcmp0(member, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &server_id, &action);
        if (g_strcmp0(action, "default") != 0) return;
        const auto handle = state.handle_of(server_id);
        if (handle == 0) return;
        // A click is reported once; the closing that usually follows it still is.
        callback = std::exchange(state.shown[handle].clicked, nullptr);
    } else if (g_strcmp0(member, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        std::uint32_t reason = 0;
        g_variant_get(parameters, "(uu)", &server_id, &reason);
        const auto handle = state.handle_of(server_id);
        if (handle == 0) return;
        callback = std::move(state.shown[handle].closed);
        state.shown.erase(handle);
    } else {
        return;
    }
    // The callback may show or withdraw notifications: it runs with the table consistent.
    if (callback) callback();
}

class FreedesktopNotifications final : public DesktopNotifications {
public:
    FreedesktopNotifications(std::string app_name, std::string identifier)
        : state_(std::make_shared<State>()) {
        state_->app_name = std::move(app_name);
        state_->identifier = std::move(identifier);
    }

    ~FreedesktopNotifications() override {
        state_->gone = true;
        if (!state_->bus) return;
        g_dbus_connection_signal_unsubscribe(state_->bus, state_->action_subscription);
        g_dbus_connection_signal_unsubscribe(state_->bus, state_->closed_subscription);
        for (const auto& [handle, entry] : state_->shown) {
            if (entry.server_id != 0) close_on_server(state_->bus, entry.server_id);
        }
        g_dbus_connection_flush_sync(state_->bus, nullptr, nullptr);
        g_object_unref(state_->bus);
        state_->bus = nullptr;
    }

    Handle show(const DesktopNotification& notification, std::function<void()> clicked,
                std::function<void()> closed) override {
        const Handle handle = ++last_handle_;
        if (!connect()) return handle;
        Shown& entry = state_->shown[handle];
        entry.clicked = std::move(clicked);
        entry.closed = std::move(closed);
        if (state_->body_markup.has_value()) {
            send_notify(state_, handle, notification);
            return handle;
        }
        entry.unsent = notification;
        if (!state_->asked_capabilities) {
            state_->asked_capabilities = true;
            g_dbus_connection_call(state_->bus, SERVICE, PATH, INTERFACE, "GetCapabilities", nullptr,
                                   G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr,
                                   &capabilities_answered, new CapabilitiesCall{state_});
        }
        return handle;
    }

    void withdraw(Handle handle) override {
        const auto it = state_->shown.find(handle);
        if (it == state_->shown.end()) return;
        if (it->second.server_id == 0) {
            // Not sent yet, or the service has not answered yet: the answer closes it.
            it->second.withdrawn = true;
            it->second.clicked = nullptr;
            it->second.closed = nullptr;
            return;
        }
        close_on_server(state_->bus, it->second.server_id);
        state_->shown.erase(it);
    }

private:
    bool connect() {
        if (state_->bus || tried_) return state_->bus != nullptr;
        tried_ = true;
        state_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!state_->bus) return false;
        // The signals go to every listener; only the service's own are taken.
        state_->action_subscription = g_dbus_connection_signal_subscribe(
            state_->bus, SERVICE, INTERFACE, "ActionInvoked", PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &on_signal,
            state_.get(), nullptr);
        state_->closed_subscription = g_dbus_connection_signal_subscribe(
            state_->bus, SERVICE, INTERFACE, "NotificationClosed", PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &on_signal, state_.get(), nullptr);
        return true;
    }

    std::shared_ptr<State> state_;
    Handle last_handle_ = 0;
    bool tried_ = false;
};

}  // namespace

std::unique_ptr<DesktopNotifications> make_desktop_notifications(std::string_view app_name,
                                                                 std::string_view identifier) {
    return std::make_unique<FreedesktopNotifications>(std::string(app_name), std::string(identifier));
}

}  // namespace orvanta::platform
