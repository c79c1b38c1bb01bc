// Download progress on the launcher through the LauncherEntry signal that docks and task
// bars listen to on the session bus (KDE Plasma, Dash to Dock, Ubuntu's dock and others).

#include <gio/gio.h>

#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

class LauncherEntry final : public LauncherProgress {
public:
    explicit LauncherEntry(std::string_view desktop_file_id)
        : app_uri_("application://" + std::string(desktop_file_id)) {}

    ~LauncherEntry() override {
        if (bus_) g_object_unref(bus_);
    }

    void show(std::optional<double> fraction) override {
        if (!connect()) return;
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(fraction.value_or(1.0)));
        g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(fraction.has_value()));
        // A signal: nobody has to answer, and nothing waits for anybody.
        g_dbus_connection_emit_signal(bus_, nullptr, "/app/orvanta/desktop/LauncherEntry",
                                      "com.canonical.Unity.LauncherEntry", "Update",
                                      g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), nullptr);
    }

private:
    bool connect() {
        if (bus_ || tried_) return bus_ != nullptr;
        tried_ = true;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        return bus_ != nullptr;
    }

    std::string app_uri_;
    GDBusConnection* bus_ = nullptr;
    bool tried_ = false;
};

}  // namespace

std::unique_ptr<LauncherProgress> make_launcher_progress(std::string_view desktop_file_id) {
    return std::make_unique<LauncherEntry>(desktop_file_id);
}

}  // namespace orvanta::platform
