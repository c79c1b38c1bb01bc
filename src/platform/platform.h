#pragma once
// The few calls into the operating system. One implementation per OS under
// platform/<os>/ (platform/posix/ for what Linux and macOS share), chosen by CMake.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "toolkit/api.h"
#include "toolkit/engine_proxy.h"

namespace orvanta::platform {

// Opening with the user's default handler and revealing a file in the file manager.
std::unique_ptr<toolkit::Opener> make_system_opener();

// Runs body on a new thread with the given name and stack size and waits for it.
Status run_on_named_thread(std::string_view name, std::size_t stack_bytes, std::function<void()> body);

// The process's command line as UTF-8 texts, the program path first. On Windows it comes
// from the wide command line, since argv there is in the ANSI code page and loses what
// that cannot spell.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The application's progress on its launcher (a dock or task bar entry): a fraction from 0
// to 1 while downloads run, nothing once none does. Where the desktop offers no such thing,
// it shows nothing and fails nothing.
class LauncherProgress {
public:
    virtual ~LauncherProgress() = default;
    virtual void show(std::optional<double> fraction) = 0;
};

// Where the platform has no launcher progress the shell can reach.
class NoLauncherProgress final : public LauncherProgress {
public:
    void show(std::optional<double>) override {}
};

// For the application whose desktop file ID (identifier + ".desktop") is given.
std::unique_ptr<LauncherProgress> make_launcher_progress(std::string_view desktop_file_id);

// Desktop notifications: the desktop's own notification bubbles, where it has a service for
// them. Where it has none nothing is shown and nothing fails.
struct DesktopNotification {
    std::string title;
    std::string body;
    // The page's icon as 8-bit RGBA rows without padding; empty for the application's own.
    std::uint32_t icon_width = 0;
    std::uint32_t icon_height = 0;
    std::vector<std::uint8_t> icon_rgba;
};

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    using Handle = std::uint64_t;
    // Shows the notification and returns its handle (never 0). clicked is called when the
    // user activates it, closed when the desktop took it away (expired, dismissed, or after a
    // click); each at most once, later, on the thread that runs the hooks, and never after
    // withdraw() of the handle.
    virtual Handle show(const DesktopNotification& notification, std::function<void()> clicked,
                        std::function<void()> closed) = 0;
    // Takes the notification away, if the desktop still shows it.
    virtual void withdraw(Handle handle) = 0;
};

// Where the platform has no notification service the shell can reach.
class NoDesktopNotifications final : public DesktopNotifications {
public:
    Handle show(const DesktopNotification&, std::function<void()>, std::function<void()>) override { return ++last_; }
    void withdraw(Handle) override {}

private:
    Handle last_ = 0;
};

// For the application of that name, whose icon and desktop entry have that identifier.
std::unique_ptr<DesktopNotifications> make_desktop_notifications(std::string_view app_name,
                                                                 std::string_view identifier);

// Whether an assistive technology (a screen reader, a magnifier, any client of the desktop's
// accessibility bus) is active, as the desktop says, and word when that changes.
class AccessibilityWatch {
public:
    virtual ~AccessibilityWatch() = default;
};

// changed(true) as soon as the desktop says one is active (soon after the call when it already
// is), changed(false) when it says none is any more; each only on a change, later, on the
// thread that runs the hooks, never after the watch is gone. Nothing is asked of the desktop
// before the call returns, so a start with no assistive technology waits for nothing. Where
// the toolkit itself hears this from the system (Windows, macOS), changed is never called.
std::unique_ptr<AccessibilityWatch> watch_accessibility(std::function<void(bool)> changed);

// Where the toolkit hears it from the system itself.
class NoAccessibilityWatch final : public AccessibilityWatch {};

// Names the calling (main) thread where that does not rename the process.
void name_main_thread();

// An exclusive lock on a file, held until the object goes or the process ends, however it
// ends (the system drops it with the process, so a killed shell leaves no stale lock).
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Takes the lock on path, creating the file if it is missing, without waiting: an empty
// pointer when another process (or another FileLock of this one) holds it, an error when
// the file cannot be opened or locked at all.
Result<std::unique_ptr<FileLock>> try_lock_file(const std::filesystem::path& path);

// A file read through one open descriptor, with what the system says of that descriptor: the
// path it resolved for the open file (every link followed), whether it is a regular file,
// and its size. A check of that path holds for the bytes read, even when names along the way
// are changed by another process between a check of the name and the open.
struct OpenedFile {
    std::filesystem::path real_path;
    bool regular = false;
    std::uint64_t size = 0;
    std::vector<char> bytes;  // up to the limit given, and one more to tell that it was longer
};

// Opens path for reading without following a link at its end and without waiting on a pipe
// or device, then reads at most max_bytes + 1 bytes if it is a regular file.
Result<OpenedFile> read_opened_file(const std::filesystem::path& path, std::size_t max_bytes);

// The shell's own files in its storage folder (the zoom levels, the answers to the pages'
// permission requests). Whoever can write the folder can put anything under their names: a
// link to another file, a pipe that never answers, a file of gigabytes.

// The bytes of path when it is a regular file itself (no link, pipe, device or folder) of at
// most max_bytes; an error otherwise. Never waits on a pipe and never reads past the bound.
Result<std::string> read_own_file(const std::filesystem::path& path, std::size_t max_bytes);

// Puts bytes at path as a whole: written to a new file of its own in the same folder (made if
// missing), flushed to disk, then renamed to path. A reader finds the old bytes or the new
// ones, never a part; whatever was at path (a link included) is replaced, never written
// through; no temporary file stays behind, whether it succeeds or not.
Status write_own_file(const std::filesystem::path& path, std::string_view bytes);

// The name of the local channel on which the running shell of this user hears a second start
// (a socket in a folder only the user can enter, or a pipe that only the user may open);
// empty when the system offers no such place, and then there is no hand-over.
std::string instance_channel_name(std::string_view identifier);

// Whether the process at the other end of a connected local socket runs as this process's
// user (the channel's descriptor as the socket reports it).
bool local_peer_is_same_user(std::intptr_t descriptor);

// Whether a folder may be trusted to hold what the shell loads from it (the engine's spelling
// dictionaries): it and every folder above it, both as named and after links, belong to root
// or to this process's user and no one else (group, others) may write in them. False for a
// folder that does not exist, and where the system offers no such check.
bool is_trusted_folder(const std::filesystem::path& folder);

// Runs activate with the desktop's activation token (Wayland's XDG_ACTIVATION_TOKEN) in the
// environment, where the toolkit's Wayland support reads it, and takes it out again before
// returning, so that programs the shell starts later never inherit it. An empty token: none is
// there during the call. Repeated calls keep no copy of an earlier token.
void with_activation_token(std::string_view token, const std::function<void()>& activate);

// The system's requests to end the process (SIGTERM, SIGHUP and SIGINT where there are
// signals: a shutdown, a logout, a closed terminal, Control+C). Once watched, a request no
// longer ends the process: it makes the descriptor readable, for the event loop to end the
// shell in order. A request that comes after an earlier one ends the process at once, as if
// none were watched. Where the system sends no such requests the shell can take, the
// descriptor is -1 and they end the process as before.
class EndRequests {
public:
    virtual ~EndRequests() = default;
    virtual std::intptr_t descriptor() const = 0;
    // Reads what is waiting on the descriptor without blocking; whether a request came.
    virtual bool take() = 0;
};

// Watches the requests from now on. One watch per process.
std::unique_ptr<EndRequests> watch_end_requests();

// The desktop's proxy settings where the engine does not read them itself (GNOME's on Linux);
// none where there are none to read or the engine follows the system's own.
std::optional<toolkit::DesktopProxy> desktop_proxy_settings();

}  // namespace orvanta::platform
