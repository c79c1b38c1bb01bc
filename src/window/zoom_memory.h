#pragma once
// The zoom level the user chose, kept per host as browsers keep it, so that the next start
// shows the application at that level. Stored as one small JSON object in the storage folder.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace orvanta::window {

inline constexpr std::string_view ZOOM_LEVELS_FILE = "zoom-levels.json";
// Far more than the levels of the few hosts the window shows; a larger file is not read.
inline constexpr std::size_t ZOOM_LEVELS_MAX_BYTES = 64 * 1024;

class ZoomMemory {
public:
    // What the file held; anything unreadable (a damaged file, a level out of range) is
    // forgotten rather than applied.
    static ZoomMemory from_json(std::string_view text);
    std::string to_json() const;

    // 1 for a host with no level of its own.
    double level(std::string_view host) const;
    // The normal level is not stored: the host is forgotten instead.
    void remember(std::string_view host, double level);

private:
    std::map<std::string, double, std::less<>> levels_;
};

}  // namespace orvanta::window
