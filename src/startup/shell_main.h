#pragma once

namespace orvanta {

// Starts the shell on the calling (main) thread and returns the exit status once the main
// window has closed. Fatal errors end the process inside.
int run_shell(int argc, char** argv);

}  // namespace orvanta
