// Opening addresses and revealing files on Linux desktops, through GIO: the user's default
// handler comes from the freedesktop mimeapps.list mechanism, and the file manager is asked
// over D-Bus (org.freedesktop.FileManager1), as file managers of all major desktops answer.
// The file manager may take seconds to answer, so it is asked without waiting.

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

// Nothing waits on the answer any more, so a file manager that is slow to start (D-Bus
// activation of a cold one takes seconds) is given time before the folder is opened instead.
constexpr int FILE_MANAGER_TIMEOUT_MS = 10000;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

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

// One reveal request on its way: GIO's callbacks carry it from the bus to the file manager's
// answer, on the main context of the thread that asked, which the run loop dispatches.
struct Reveal {
    std::vector<std::string> files;  // absolute paths that exist
    std::string missing;             // description of the ones that did not
    toolkit::Opener::RevealDone done;

    void finish(Status outcome) {
        if (outcome && !missing.empty()) outcome = make_error(missing);
        done(outcome);
        delete this;
    }

    // No file manager on the bus: open each folder itself, once, without the selection.
    void open_folders() {
        std::vector<std::string> folders;
        for (const std::string& file : files) {
            GCharPtr folder(g_path_get_dirname(file.c_str()));
            if (std::find(folders.begin(), folders.end(), folder.get()) == folders.end()) {
                folders.emplace_back(folder.get());
            }
        }
        for (const std::string& folder : folders) {
            GError* error = nullptr;
            GCharPtr folder_uri(g_filename_to_uri(folder.c_str(), nullptr, &error));
            if (!folder_uri) return finish(take_error(error, "not an absolute path: " + folder));
            if (Status opened = launch_default(folder_uri.get()); !opened) return finish(opened);
        }
        finish({});
    }

    static void bus_ready(GObject*, GAsyncResult* result, gpointer data) {
        auto* reveal = static_cast<Reveal*>(data);
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        if (!bus) {
            ErrorPtr ignored(error);
            return reveal->open_folders();
        }
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        for (const std::string& file : reveal->files) {
            GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
            if (uri) g_variant_builder_add(&uris, "s", uri.get());
        }
        g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, FILE_MANAGER_TIMEOUT_MS, nullptr, &Reveal::answered,
                               reveal);
        g_object_unref(bus);
    }

    static void answered(GObject* bus, GAsyncResult* result, gpointer data) {
        auto* reveal = static_cast<Reveal*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply) {
            g_variant_unref(reply);
            return reveal->finish({});
        }
        if (no_file_manager(error)) {
            ErrorPtr ignored(error);
            return reveal->open_folders();
        }
        // The user reads the file manager's message, not the D-Bus error name before it.
        if (error) g_dbus_error_strip_remote_error(error);
        reveal->finish(take_error(error, "the file manager could not show the files"));
    }
};

class GioOpener final : public toolkit::Opener {
public:
    Status open_with_default_handler(std::string_view address) override {
        return launch_default(std::string(address));
    }

    void reveal_in_folder(std::vector<std::string> paths, RevealDone done) override {
        auto* reveal = new Reveal{{}, {}, std::move(done)};
        for (std::string& path : paths) {
            const bool absolute = g_path_is_absolute(path.c_str());
            if (!absolute || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
                if (!reveal->missing.empty()) reveal->missing += "; ";
                reveal->missing += absolute ? path + ": " + std::strerror(ENOENT) : "not an absolute path: " + path;
                continue;
            }
            reveal->files.push_back(std::move(path));
        }
        if (reveal->files.empty()) return reveal->finish({});
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, &Reveal::bus_ready, reveal);
    }
};

}  // namespace

std::unique_ptr<toolkit::Opener> make_system_opener() { return std::make_unique<GioOpener>(); }

}  // namespace orvanta::platform
