// The accelerator parser: whatever it accepts has one canonical key, and the chord written out
// again in canonical names parses back to itself on both platforms' readings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "toolkit/accelerator.h"

using namespace orvanta;
using toolkit::KeyChord;

namespace {

bool canonical_key(const std::string& key) {
    if (key.size() == 1) {
        const char c = key[0];
        // A plus sign separates the parts of a chord, so that key goes by the name Plus instead.
        // Lower-case letters are out so that A has one spelling.
        return (c > ' ' && c < 0x7f && c != '+') && !(c >= 'a' && c <= 'z');
    }
    // A leading zero skips this branch and then matches no name, so F05 fails. F12 gives 1 * 10 +
    // 2 = 12 and passes; F25 is over 24.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] != '0') {
        int number = 0;
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9') return false;
            number = number * 10 + (key[i] - '0');
        }
        return number >= 1 && number <= 24;
    }
    for (const char* name : {"Plus", "Space", "Tab", "Enter", "Escape", "Backspace", "Delete", "Up", "Down", "Left",
                             "Right", "Home", "End", "PageUp", "PageDown", "Insert"}) {
        if (key == name) return true;
    }
    return false;
}

// Modifiers come in one fixed order, so equal chords give equal text, such as Control+Shift+A.
std::string written(const KeyChord& chord) {
    std::string text;
    if (chord.control) text += "Control+";
    if (chord.shift) text += "Shift+";
    if (chord.alt) text += "Alt+";
    if (chord.meta) text += "Super+";
    return text + chord.key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the platform, so an empty input has nothing to read, and size - 1
    // below would wrap.
    if (size == 0) return 0;
    const bool macos = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::optional<KeyChord> chord = toolkit::parse_accelerator(text, macos);
    if (!chord) return 0;
    fuzz::require(canonical_key(chord->key), "accepted a key that is not canonical", chord->key);
    // Catches empty parts that the parser let through, as in Control++A.
    fuzz::require(!text.empty() && text.find("++") == std::string::npos && !text.starts_with('+') &&
                      !text.ends_with('+'),
                  "accepted an empty part", text);
    // The text names each modifier outright, so both platform readings must return the same chord,
    // whichever one produced it.
    for (const bool platform : {false, true}) {
        const std::optional<KeyChord> again = toolkit::parse_accelerator(written(*chord), platform);
        fuzz::require(again.has_value() && *again == *chord, "canonical text does not parse back", written(*chord));
    }
    return 0;
}
