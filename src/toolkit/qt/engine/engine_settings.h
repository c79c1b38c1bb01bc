#pragma once
// How the engine itself is set up: the Chromium switches the shell adds to the user's, and
// the settings of the shell's profile that every page inherits. Each is a choice the shell
// relies on, written down here rather than left to the engine's defaults of the day.

#include <string>
#include <vector>

class QWebEngineProfile;

namespace orvanta::toolkit::qt {

// Must run before the QApplication exists: the engine reads its switches once, when it
// starts. arguments: the process's command line, the program first.
void add_shell_engine_switches(const std::vector<std::string>& arguments);

// Once the engine has started (its first profile exists): puts the user's own switches back
// into the environment, so that the programs the shell starts (the default handler, a
// browser) inherit the user's, not the shell's.
void restore_user_engine_switches();

void apply_engine_settings(QWebEngineProfile& profile);

// "Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)": the engine this build runs on.
std::string engine_description();

}  // namespace orvanta::toolkit::qt
