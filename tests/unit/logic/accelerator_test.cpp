#include "toolkit/accelerator.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvanta::toolkit {
namespace {

std::string describe(const std::optional<KeyChord>& chord) {
    if (!chord) {
        return "(none)";
    }
    std::string text;
    if (chord->control) text += "Control+";
    if (chord->shift) text += "Shift+";
    if (chord->alt) text += "Alt+";
    if (chord->meta) text += "Meta+";
    return text + chord->key;
}

struct AcceleratorCase {
    const char* text;
    const char* elsewhere;  // how it parses off macOS, "(none)" when it does not
    const char* macos;
};

TEST(AcceleratorParser, ParsesTheToolkitSyntax) {
    const AcceleratorCase cases[] = {
        // The menu's own five.
        {"CmdOrCtrl+P", "Control+P", "Meta+P"},
        {"CmdOrCtrl+Z", "Control+Z", "Meta+Z"},
        {"CmdOrCtrl+Shift+Z", "Control+Shift+Z", "Shift+Meta+Z"},
        {"CmdOrCtrl+R", "Control+R", "Meta+R"},
        {"Ctrl+CmdOrCtrl+F", "Control+F", "Control+Meta+F"},
        // Names and spellings.
        {"CommandOrControl+p", "Control+P", "Meta+P"},
        {"cmdorctrl+shift+z", "Control+Shift+Z", "Shift+Meta+Z"},
        {"Control+Alt+Delete", "Control+Alt+Delete", "Control+Alt+Delete"},
        {"Option+Left", "Alt+Left", "Alt+Left"},
        {"Cmd+Q", "Meta+Q", "Meta+Q"},
        {"Command+Q", "Meta+Q", "Meta+Q"},
        {"Super+Space", "Meta+Space", "Meta+Space"},
        {"Meta+Tab", "Meta+Tab", "Meta+Tab"},
        {"Shift+Shift+A", "Shift+A", "Shift+A"},
        {"Ctrl+Control+1", "Control+1", "Control+1"},
        {"CmdOrCtrl+Cmd+K", "Control+Meta+K", "Meta+K"},
        {"F5", "F5", "F5"},
        {"Alt+f4", "Alt+F4", "Alt+F4"},
        {"Shift+F24", "Shift+F24", "Shift+F24"},
        {"Ctrl+Plus", "Control+Plus", "Control+Plus"},
        {"CmdOrCtrl+-", "Control+-", "Meta+-"},
        {"CmdOrCtrl+=", "Control+=", "Meta+="},
        {"CmdOrCtrl+,", "Control+,", "Meta+,"},
        {"Ctrl+/", "Control+/", "Control+/"},
        {"Return", "Enter", "Enter"},
        {"Esc", "Escape", "Escape"},
        {"escape", "Escape", "Escape"},
        {"Ctrl+PageDown", "Control+PageDown", "Control+PageDown"},
        {"Ctrl+pageup", "Control+PageUp", "Control+PageUp"},
        {"Shift+Insert", "Shift+Insert", "Shift+Insert"},
        {"Alt+Backspace", "Alt+Backspace", "Alt+Backspace"},
        {"Home", "Home", "Home"},
        // Not accelerators.
        {"", "(none)", "(none)"},
        {"Ctrl", "(none)", "(none)"},
        {"CmdOrCtrl+Shift", "(none)", "(none)"},
        {"Ctrl+A+B", "(none)", "(none)"},
        {"F5+F6", "(none)", "(none)"},
        {"Ctrl+", "(none)", "(none)"},
        {"+P", "(none)", "(none)"},
        {"Ctrl++P", "(none)", "(none)"},
        {"Ctrl++", "(none)", "(none)"},
        {"+", "(none)", "(none)"},
        {"Ctrl+Hyper+P", "(none)", "(none)"},
        {"Ctrl+Pp", "(none)", "(none)"},
        {"Ctrl + P", "(none)", "(none)"},
        {"F0", "(none)", "(none)"},
        {"F25", "(none)", "(none)"},
        {"F05", "(none)", "(none)"},
        {"Ctrl+\xC3\x87", "(none)", "(none)"},
        {"Ctrl+ ", "(none)", "(none)"},
        {"P+Ctrl+Ctrl+Q", "(none)", "(none)"},
    };
    for (const AcceleratorCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(parse_accelerator(c.text, false)), c.elsewhere);
        EXPECT_EQ(describe(parse_accelerator(c.text, true)), c.macos);
    }
}

// Modifiers may come in any order, also after the key.
TEST(AcceleratorParser, OrderOfPartsDoesNotMatter) {
    EXPECT_EQ(parse_accelerator("Z+Shift+CmdOrCtrl", false), parse_accelerator("CmdOrCtrl+Shift+Z", false));
    const std::optional<KeyChord> chord = parse_accelerator("Shift+CmdOrCtrl+z", false);
    ASSERT_TRUE(chord.has_value());
    EXPECT_EQ(*chord, (KeyChord{true, true, false, false, "Z"}));
}

}  // namespace
}  // namespace orvanta::toolkit
