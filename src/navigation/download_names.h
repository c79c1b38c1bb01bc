#pragma once
// Names for downloaded files: one plain name inside the Downloads folder, whatever the page or
// the server offered, that never replaces another file or another running download.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvanta {

// A download that cannot be written inside the Downloads folder (the folder cannot be made or
// resolved) is cancelled with this line and the path it would have had.
inline constexpr std::string_view DOWNLOAD_REFUSED_MESSAGE = "Indirme Indirilenler klasorune yazilamadi: ";

// What a download is called when nothing usable is left of the name it was offered.
inline constexpr std::string_view DEFAULT_DOWNLOAD_NAME = "download";

// The longest name plain_download_name gives, in bytes: file systems take 255, and
// unique_download_name may add " (10000)".
inline constexpr std::size_t DOWNLOAD_NAME_LIMIT = 200;

// One file name for an offered one ("../.config/autostart/x.desktop", "a/b/c.txt", an absolute
// path, a Windows path): only what follows the last "/" or "\" is kept, each control character
// (U+0000 to U+001F, U+007F) becomes "_", blanks at either end go, and an empty result, "." or
// ".." becomes DEFAULT_DOWNLOAD_NAME. A name longer than DOWNLOAD_NAME_LIMIT bytes is cut
// between characters before its extension (up to 16 bytes of it are kept). The result is never
// empty, never "." or "..", holds no separator and no control character, and is its own plain
// name.
std::string plain_download_name(std::string_view offered);

// `name` itself when `taken` says it is free, else the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension is what follows the last dot that does not start the
// name). Past "stem (10000).ext" it stops looking and returns that one.
std::string unique_download_name(std::string_view name, const std::function<bool(std::string_view)>& taken);

}  // namespace orvanta
