/*
 * Turns an offered download name into a single usable file name, and finds a free variant when
 * that name is occupied. plain_download_name strips the folders, replaces control characters,
 * trims and then shortens; unique_download_name numbers a name until its callback reports one
 * free. Both work on text alone and leave any look at the file system to the callback.
 */
#include "navigation/download_names.h"

namespace orvanta {
namespace {

// Counted in bytes with the dot included, so ".txt" uses 4 of the 16.
constexpr std::size_t KEPT_EXTENSION = 16;

bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest start of `text` of at most `limit` bytes that does not end inside a character.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The text is longer than the limit here, so text[end] exists and is the first byte to be
    // dropped. While it is a UTF-8 continuation byte the cut would split a character, so the end
    // moves back.
    std::size_t end = limit;
    while (end > 0 && is_continuation(text[end])) --end;
    return text.substr(0, end);
}

std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string plain_download_name(std::string_view offered) {
    const std::size_t separator = offered.find_last_of("/\\");
    if (separator != std::string_view::npos) offered.remove_prefix(separator + 1);

    std::string name(offered);
    for (char& c : name) {
        if (is_control(c)) c = '_';
    }
    // Trimming follows the replacement, so a tab at either end has already become "_" and stays.
    name = std::string(trim_blanks(name));

    if (name.size() > DOWNLOAD_NAME_LIMIT) {
        const std::size_t dot = name.rfind('.');
        const bool keeps_extension = dot != std::string::npos && dot > 0 && name.size() - dot <= KEPT_EXTENSION;
        const std::string extension = keeps_extension ? name.substr(dot) : std::string();
        const std::string_view stem = keeps_extension ? std::string_view(name).substr(0, dot) : std::string_view(name);
        // A 210-byte name ending in ".txt" keeps 196 bytes of stem plus 4 of extension, 200 in
        // all. The second trim removes blanks that the cut has left at the end of the stem.
        name = std::string(trim_blanks(cut(stem, DOWNLOAD_NAME_LIMIT - extension.size()))) + extension;
    }
    if (name.empty() || name == "." || name == "..") return std::string(DEFAULT_DOWNLOAD_NAME);
    return name;
}

std::string unique_download_name(std::string_view name, const std::function<bool(std::string_view)>& taken) {
    if (!taken(name)) return std::string(name);
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 is part of the stem: ".profile" becomes ".profile (1)", while "a.tar.gz"
    // becomes "a.tar (1).gz".
    const bool has_extension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = has_extension ? name.substr(0, dot) : name;
    const std::string_view extension = has_extension ? name.substr(dot) : std::string_view{};
    std::string candidate;
    for (int n = 1; n <= 10000; ++n) {
        candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
        if (!taken(candidate)) break;
    }
    return candidate;
}

}  // namespace orvanta
