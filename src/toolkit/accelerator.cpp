/*
 * Turns accelerator text into a KeyChord by cutting it at each '+' and sorting every part into a
 * modifier or the key. parse_accelerator drives the loop and asks modifier_named first; a part
 * that is no modifier goes to key_named, which tries a single character, then function_key, then
 * the KEY_NAMES table. The first part that fits nowhere ends the parse with nullopt, so a
 * half-filled chord never gets out.
 */
#include "toolkit/accelerator.h"

#include <array>
#include <cstddef>
#include <utility>

namespace orvanta::toolkit {
namespace {

// ASCII only and independent of the C locale: accelerator names are ASCII words.
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) {
            return false;
        }
    }
    return true;
}

enum class Modifier { Control, Shift, Alt, Meta, CommandOrControl };

struct ModifierName {
    std::string_view name;
    Modifier modifier;
};

// CommandOrControl stays a value of its own because the table does not know the platform;
// parse_accelerator settles it with its macos argument.
constexpr std::array<ModifierName, 11> MODIFIER_NAMES = {{
    {"CmdOrCtrl", Modifier::CommandOrControl},
    {"CommandOrControl", Modifier::CommandOrControl},
    {"Ctrl", Modifier::Control},
    {"Control", Modifier::Control},
    {"Shift", Modifier::Shift},
    {"Alt", Modifier::Alt},
    {"Option", Modifier::Alt},
    {"Cmd", Modifier::Meta},
    {"Command", Modifier::Meta},
    {"Super", Modifier::Meta},
    {"Meta", Modifier::Meta},
}};

struct KeyName {
    std::string_view name;
    std::string_view canonical;
};

// Aliases collapse to one canonical spelling, so "Ctrl+Esc" and "control+escape" parse to chords
// that compare equal.
constexpr std::array<KeyName, 20> KEY_NAMES = {{
    {"Plus", "Plus"},         {"Space", "Space"},   {"Tab", "Tab"},
    {"Enter", "Enter"},       {"Return", "Enter"},  {"Escape", "Escape"},
    {"Esc", "Escape"},        {"Backspace", "Backspace"}, {"Delete", "Delete"},
    {"Up", "Up"},             {"Down", "Down"},     {"Left", "Left"},
    {"Right", "Right"},       {"Home", "Home"},     {"End", "End"},
    {"PageUp", "PageUp"},     {"PageDown", "PageDown"}, {"Insert", "Insert"},
    {"Del", "Delete"},        {"Ins", "Insert"},
}};

std::optional<Modifier> modifier_named(std::string_view part) {
    for (const ModifierName& entry : MODIFIER_NAMES) {
        if (equals_ignoring_case(part, entry.name)) {
            return entry.modifier;
        }
    }
    return std::nullopt;
}

// F1 .. F24, either case, no leading zero.
std::optional<std::string> function_key(std::string_view part) {
    // At most two digits get past the length test, so number cannot exceed 99, and part[1] exists
    // when it is read below.
    if (part.size() < 2 || part.size() > 3 || (part[0] != 'F' && part[0] != 'f')) {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : part.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    // The leading zero needs its own test: "F05" adds up to 5 and would pass the range. "F25"
    // fails the upper bound.
    if (part[1] == '0' || number < 1 || number > 24) {
        return std::nullopt;
    }
    return "F" + std::string(part.substr(1));
}

std::optional<std::string> key_named(std::string_view part) {
    if (part.size() == 1) {
        const char c = part[0];
        if (is_ascii_alnum(c)) {
            return std::string(1, ascii_upper(c));
        }
        // Visible ASCII punctuation. '+' separates parts and is written "Plus"; a blank is
        // written "Space".
        if (c > ' ' && c < 0x7f && c != '+') {
            return std::string(1, c);
        }
        // A byte from 0x80 up ends here whether char is signed or not: it compares either below '
        // ' or above 0x7f.
        return std::nullopt;
    }
    if (std::optional<std::string> key = function_key(part)) {
        return key;
    }
    for (const KeyName& entry : KEY_NAMES) {
        if (equals_ignoring_case(part, entry.name)) {
            return std::string(entry.canonical);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyChord> parse_accelerator(std::string_view text, bool macos) {
    KeyChord chord;
    bool has_key = false;
    std::size_t start = 0;
    // For "CmdOrCtrl+Shift+Z" plus is 9, then 15, then npos, and start goes 0, 10, 16; the last
    // part is handled before the loop breaks.
    while (true) {
        const std::size_t plus = text.find('+', start);
        // After a trailing '+' start equals text.size(), which substr accepts and answers with an
        // empty view, so the check below catches it.
        const std::string_view part =
            text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        if (part.empty()) {
            return std::nullopt;  // empty text, "++", a leading or a trailing "+"
        }
        if (const std::optional<Modifier> modifier = modifier_named(part)) {
            switch (*modifier) {
                case Modifier::Control: chord.control = true; break;
                case Modifier::Shift: chord.shift = true; break;
                case Modifier::Alt: chord.alt = true; break;
                case Modifier::Meta: chord.meta = true; break;
                case Modifier::CommandOrControl: (macos ? chord.meta : chord.control) = true; break;
            }
        } else if (std::optional<std::string> key = key_named(part); key && !has_key) {
            chord.key = std::move(*key);
            has_key = true;
        } else {
            return std::nullopt;  // an unknown name, or a second key
        }
        if (plus == std::string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    // Modifiers alone, such as "Ctrl+Shift", get this far with their flags set but name no key.
    if (!has_key) {
        return std::nullopt;
    }
    return chord;
}

}  // namespace orvanta::toolkit
