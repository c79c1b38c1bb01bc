/*
 * Runs start-up as one sequence: services and the set-up step go into the builder, the
 * configuration is made on a separate thread, and the application is built from it and run.
 * Failures go to the fatal handler, which by default ends the process; the returns after it serve
 * a handler that comes back.
 */
#include "startup/run_shell.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "services/services.h"

namespace orvanta::startup {

void fatal_error(std::string_view report) {
    // One string and one write keep the report and its line feed together; the flush is explicit
    // because abort need not flush streams.
    std::string line(report);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

toolkit::SetupStep fatal_on_failure(toolkit::SetupStep step, FatalHandler fatal) {
    // The step and the handler are held by value, since the wrapper outlives this call.
    return [step = std::move(step), fatal](toolkit::Application& app) -> Status {
        Status status = step(app);
        if (!status) {
            fatal(std::string(SETUP_FAILURE_REPORT) + status.error().description);
        }
        return status;
    };
}

int run_shell_with(ShellParts& parts) {
    auto& builder = parts.builder;
    builder.register_service(std::make_unique<services::ShellService>());
    builder.register_service(std::make_unique<services::UrlOpeningService>(parts.make_opener()));
    builder.register_service(std::make_unique<services::DeepLinkService>());
    builder.set_setup(fatal_on_failure(parts.setup, parts.fatal));

    // The main thread only waits here; the thread's result comes back through `config`.
    std::optional<config::EmbeddedConfig> config;
    const FatalHandler fatal = parts.fatal;
    // Capturing locals by reference relies on the runner returning only after the body has
    // finished.
    Status spawned = parts.run_on_named_thread(
        CONFIG_THREAD_NAME, CONFIG_THREAD_STACK_BYTES, [&config, &parts, fatal] {
            auto made = parts.make_config();
            if (!made) {
                // Called on the configuration thread; if it returns, config stays empty and the
                // main thread gives up below.
                fatal(made.error().description);
                return;
            }
            config = std::move(made).value();
        });
    if (!spawned) {
        parts.fatal(std::string(THREAD_FAILURE_REPORT) + spawned.error().description);
        return EXIT_FAILURE;
    }
    if (!config) {  // only reachable with a fatal handler that returned
        return EXIT_FAILURE;
    }

    auto app = builder.build(std::move(*config));
    if (!app) {
        parts.fatal(std::string(RUN_FAILURE_REPORT) + app.error().description);
        return EXIT_FAILURE;
    }
    return app.value()->run();
}

}  // namespace orvanta::startup
