#pragma once
// The menu toolkit's accelerator syntax ("CmdOrCtrl+Shift+Z"), parsed without Qt. The Qt side
// maps KeyChord::key to its own key codes.

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::toolkit {

struct KeyChord {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;  // Command on macOS, the Windows/Super key elsewhere
    // One canonical name: "A".."Z", "0".."9", "F1".."F24", a punctuation character other than
    // '+' ("," "." "/" ...), or one of Plus, Space, Tab, Enter, Escape, Backspace, Delete, Up,
    // Down, Left, Right, Home, End, PageUp, PageDown, Insert.
    std::string key;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// Modifiers and exactly one key joined by "+", names case-insensitive. CmdOrCtrl (also
// CommandOrControl) is Command on macOS and Control elsewhere; a modifier named twice counts
// once. Empty text, no key, two keys, an empty part or an unknown name give nothing: the item
// then simply has no accelerator.
std::optional<KeyChord> parse_accelerator(std::string_view text, bool macos);

}  // namespace orvanta::toolkit
