#pragma once
// The Chromium switches the shell gives the engine, merged into the ones the user gave it.
// Plain C++: the Qt side reads and writes the engine's environment variable around it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::toolkit {

// One switch the shell wants. A list switch ("--disable-features=A,B") adds its values to
// the user's list of the same name; any other switch the user already gave stays as the user
// gave it, value and all.
struct EngineSwitch {
    std::string_view name;   // with its dashes: "--site-per-process"
    std::string_view value;  // empty: a switch without a value
    bool list = false;
    // Switches of the user's that say the opposite (names separated by commas): when the
    // user gave one, the shell adds nothing, since a later switch of its own would silently
    // overrule the user's choice.
    std::string_view unless = {};
};

// The shell's own switches, in the order they are added.
std::span<const EngineSwitch> shell_engine_switches();

// The engine reads its switches from QTWEBENGINE_CHROMIUM_FLAGS when that is set, otherwise
// from the command line after "--webEngineArgs". Given that variable (nullopt: not set) and
// the process's arguments (the program first), the variable's new text: what the user gave,
// by either road, with the shell's switches merged in. The user's text is kept as written
// wherever nothing is merged into it, except that a text which leaves a quote open is written
// again with it closed (as the engine reads it), so that nothing added can fall inside it.
std::string merge_engine_switches(std::optional<std::string_view> environment,
                                  std::span<const std::string> arguments, std::span<const EngineSwitch> own);

// The variable's text split as the engine splits it: on blanks, with double quotes around
// parts that hold blanks (the quotes themselves are dropped).
std::vector<std::string> split_engine_switches(std::string_view text);

}  // namespace orvanta::toolkit
