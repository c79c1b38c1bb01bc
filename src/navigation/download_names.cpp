#include "navigation/download_names.h"

namespace orvanta {

std::string unique_download_name(std::string_view name, const std::function<bool(std::string_view)>& taken) {
    if (!taken(name)) return std::string(name);
    const std::size_t dot = name.rfind('.');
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
