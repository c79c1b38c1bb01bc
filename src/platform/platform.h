#pragma once
// The few calls into the operating system. One implementation per OS under
// platform/<os>/, chosen by CMake.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "toolkit/api.h"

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

// Names the calling (main) thread where that does not rename the process.
void name_main_thread();

}  // namespace orvanta::platform
