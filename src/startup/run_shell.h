#pragma once
// Start-up: register the services, build the configuration on its own thread, build the
// application and hand the main thread to its run loop. Every failure here is fatal.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "config/embedded_config.h"
#include "toolkit/builder.h"

namespace orvanta::startup {

// The configuration is built on a thread of its own with a deep stack; the main thread
// keeps the executable's default.
inline constexpr std::size_t CONFIG_THREAD_STACK_BYTES = 8u * 1024u * 1024u;
inline constexpr std::string_view CONFIG_THREAD_NAME = "config-generate";

inline constexpr std::string_view THREAD_FAILURE_REPORT = "unable to create thread with 8MiB stack: ";
inline constexpr std::string_view RUN_FAILURE_REPORT = "Qt uygulamasi calistirilirken hata olustu: ";
inline constexpr std::string_view SETUP_FAILURE_REPORT =
    "Failed to setup app: error encountered during setup hook: ";

// Runs body on a new thread with that name and stack size and waits for it. Fails, with
// the system's description, only when the thread cannot be created.
using NamedThreadRunner =
    std::function<Status(std::string_view name, std::size_t stack_bytes, std::function<void()> body)>;

// Writes one report to standard error and ends the process at once; never returns.
using FatalHandler = void (*)(std::string_view report);
[[noreturn]] void fatal_error(std::string_view report);

struct ShellParts {
    toolkit::ApplicationBuilder& builder;
    // The OS backend of the URL-opening service.
    std::function<std::unique_ptr<toolkit::Opener>()> make_opener;
    NamedThreadRunner run_on_named_thread;
    std::function<Result<config::EmbeddedConfig>()> make_config = config::make_embedded_config;
    toolkit::SetupStep setup = {};
    FatalHandler fatal = fatal_error;
};

// The start-up sequence; returns the run loop's exit status. Does not return after a fatal
// error (parts.fatal ends the process).
int run_shell_with(ShellParts& parts);

// The wrapping of a set-up step's failure into the fatal report happens here, so that the
// step itself only returns its error.
toolkit::SetupStep fatal_on_failure(toolkit::SetupStep step, FatalHandler fatal);

}  // namespace orvanta::startup
