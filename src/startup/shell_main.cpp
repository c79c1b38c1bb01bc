// The production start-up: the Qt toolkit, the OS services and the real set-up step.

#include "startup/shell_main.h"

#include "platform/platform.h"
#include "startup/run_shell.h"
#include "toolkit/qt/application/qt_application.h"
#include "window/setup.h"

#ifdef ORVANTA_FAULT_INJECTION
#include "startup/fault_injection.h"
#endif

namespace orvanta {

int run_shell(int argc, char** argv) {
    platform::name_main_thread();
    toolkit::qt::QtApplicationBuilder builder(argc, argv);
    startup::ShellParts parts{builder, platform::make_system_opener, platform::run_on_named_thread};
    parts.setup = window::run_setup;
#ifdef ORVANTA_FAULT_INJECTION
    startup::inject_faults(parts);
#endif
    return startup::run_shell_with(parts);
}

}  // namespace orvanta
