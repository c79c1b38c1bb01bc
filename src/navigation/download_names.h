#pragma once
// Names for downloaded files that never replace another file or another running download.

#include <functional>
#include <string>
#include <string_view>

namespace orvanta {

// `name` itself when `taken` says it is free, else the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension is what follows the last dot that does not start the
// name). Past "stem (10000).ext" it stops looking and returns that one.
std::string unique_download_name(std::string_view name, const std::function<bool(std::string_view)>& taken);

}  // namespace orvanta
