// What every OS shares on top of its own calls: the bounded read of the shell's own files.

#include "platform/platform.h"

namespace orvanta::platform {

Result<std::string> read_own_file(const std::filesystem::path& path, std::size_t max_bytes) {
    auto opened = read_opened_file(path, max_bytes);
    if (!opened) return opened.error();
    if (!opened->regular) return make_error("\"" + path.filename().string() + "\" is not a regular file");
    if (opened->bytes.size() > max_bytes) {
        return make_error("\"" + path.filename().string() + "\" is larger than " + std::to_string(max_bytes) +
                          " bytes");
    }
    return std::string(opened->bytes.begin(), opened->bytes.end());
}

}  // namespace orvanta::platform
