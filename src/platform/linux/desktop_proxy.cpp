// GNOME's proxy settings (org.gnome.system.proxy), read through GSettings as every GNOME
// program reads them; other desktops that keep their proxy there (Cinnamon, Budgie, MATE's
// network settings through GNOME's schema) are read alike.
#include <gio/gio.h>

#include <memory>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

constexpr const char* SCHEMA = "org.gnome.system.proxy";

struct SettingsUnref {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using Settings = std::unique_ptr<GSettings, SettingsUnref>;

std::string string_of(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

toolkit::DesktopProxy::Server server_of(GSettings* proxy, const char* scheme) {
    const Settings settings(g_settings_get_child(proxy, scheme));
    if (!settings) return {};
    return {string_of(settings.get(), "host"), g_settings_get_int(settings.get(), "port")};
}

}  // namespace

std::optional<toolkit::DesktopProxy> desktop_proxy_settings() {
    // A missing schema would end the process inside GLib: look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, SCHEMA, TRUE) : nullptr;
    if (!schema) return std::nullopt;
    g_settings_schema_unref(schema);
    const Settings settings(g_settings_new(SCHEMA));
    toolkit::DesktopProxy proxy;
    const std::string mode = string_of(settings.get(), "mode");
    if (mode == "manual") {
        proxy.mode = toolkit::DesktopProxy::Mode::Manual;
    } else if (mode == "auto") {
        proxy.mode = toolkit::DesktopProxy::Mode::Automatic;
    } else {
        return proxy;
    }
    proxy.http = server_of(settings.get(), "http");
    proxy.https = server_of(settings.get(), "https");
    proxy.socks = server_of(settings.get(), "socks");
    proxy.same_for_all = g_settings_get_boolean(settings.get(), "use-same-proxy");
    proxy.autoconfig_url = string_of(settings.get(), "autoconfig-url");
    gchar** ignore = g_settings_get_strv(settings.get(), "ignore-hosts");
    for (gchar** host = ignore; host && *host; ++host) proxy.ignore_hosts.emplace_back(*host);
    g_strfreev(ignore);
    return proxy;
}

}  // namespace orvanta::platform
