// Opening addresses and revealing files on Linux desktops, through GIO: the user's default
// handler comes from the freedesktop mimeapps.list mechanism, and the file manager is asked
// over D-Bus (org.freedesktop.FileManager1), as file managers of all major desktops answer.

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

constexpr int FILE_MANAGER_TIMEOUT_MS = 3000;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

Error take_error(GError* raw, std::string_view fallback) {
    ErrorPtr error(raw);
    if (error && error->message && *error->message) return make_error(error->message);
    return make_error(std::string(fallback));
}

Status launch_default(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        return take_error(error, "no default handler for " + uri);
    }
    return {};
}

// Errors that mean nobody is there to show the file: no owner of the name, none that could
// be started, or no answer in time. Any other error is the file manager's own answer.
bool no_file_manager(const GError* error) {
    static constexpr GDBusError ABSENT[] = {
        G_DBUS_ERROR_SERVICE_UNKNOWN,       G_DBUS_ERROR_NAME_HAS_NO_OWNER,
        G_DBUS_ERROR_NO_REPLY,              G_DBUS_ERROR_TIMEOUT,
        G_DBUS_ERROR_TIMED_OUT,             G_DBUS_ERROR_SPAWN_EXEC_FAILED,
        G_DBUS_ERROR_SPAWN_FORK_FAILED,     G_DBUS_ERROR_SPAWN_CHILD_EXITED,
        G_DBUS_ERROR_SPAWN_CHILD_SIGNALED,  G_DBUS_ERROR_SPAWN_FAILED,
        G_DBUS_ERROR_SPAWN_SERVICE_INVALID, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND,
        G_DBUS_ERROR_SPAWN_FILE_INVALID,
    };
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return true;
    for (const GDBusError code : ABSENT) {
        if (g_error_matches(error, G_DBUS_ERROR, code)) return true;
    }
    return false;
}

// Shown: true; no file manager on the bus: false; a file manager that failed: its error.
Result<bool> show_in_file_manager(const std::string& file_uri) {
    GError* error = nullptr;
    std::unique_ptr<GDBusConnection, GObjectDeleter> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        ErrorPtr ignored(error);
        return false;
    }

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", file_uri.c_str());
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, FILE_MANAGER_TIMEOUT_MS, nullptr, &error);
    if (!reply) {
        if (no_file_manager(error)) {
            ErrorPtr ignored(error);
            return false;
        }
        // The user reads the file manager's message, not the D-Bus error name before it.
        if (error) g_dbus_error_strip_remote_error(error);
        return take_error(error, "the file manager could not show the file");
    }
    g_variant_unref(reply);
    return true;
}

class GioOpener final : public toolkit::Opener {
public:
    Status open_with_default_handler(std::string_view address) override {
        return launch_default(std::string(address));
    }

    Status reveal_in_folder(std::string_view path) override {
        const std::string file(path);
        if (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) {
            return make_error(file + ": " + std::strerror(ENOENT));
        }
        GError* error = nullptr;
        GCharPtr file_uri(g_filename_to_uri(file.c_str(), nullptr, &error));
        if (!file_uri) return take_error(error, "not an absolute path: " + file);
        const Result<bool> shown = show_in_file_manager(file_uri.get());
        if (!shown) return shown.error();
        if (shown.value()) return {};

        // No file manager on the bus: open the folder itself, without the selection.
        GCharPtr folder(g_path_get_dirname(file.c_str()));
        GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, &error));
        if (!folder_uri) return take_error(error, "not an absolute path: " + file);
        return launch_default(folder_uri.get());
    }
};

}  // namespace

std::unique_ptr<toolkit::Opener> make_system_opener() { return std::make_unique<GioOpener>(); }

}  // namespace orvanta::platform
