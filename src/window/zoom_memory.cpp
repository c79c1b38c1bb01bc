/*
 * Keeps levels in a map by host and carries them to and from JSON text. Loading goes through
 * remember(), so stored entries meet the same rules as levels set at run time.
 */
#include "window/zoom_memory.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "window/window_keys.h"

namespace orvanta::window {
namespace {

bool usable(double level) {
    return std::isfinite(level) && level >= ZOOM_LEVELS.front() - 1e-9 && level <= ZOOM_LEVELS.back() + 1e-9;
}

}  // namespace

ZoomMemory ZoomMemory::from_json(std::string_view text) {
    ZoomMemory memory;
    // With exceptions off, broken text gives a discarded value, which is not an object, so the
    // memory stays empty.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return memory;
    for (const auto& [host, value] : parsed.items()) {
        if (host.empty() || !value.is_number()) continue;
        const double level = value.get<double>();
        if (usable(level)) memory.remember(host, level);
    }
    return memory;
}

std::string ZoomMemory::to_json() const {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [host, level] : levels_) object[host] = level;
    return object.dump(2) + "\n";
}

double ZoomMemory::level(std::string_view host) const {
    const auto it = levels_.find(host);
    return it == levels_.end() ? 1.0 : it->second;
}

void ZoomMemory::remember(std::string_view host, double level) {
    if (host.empty() || !usable(level)) return;
    // Compared with a tolerance because a computed 1 may be slightly off. The erase goes by
    // iterator, as find() accepts a string_view without building a string.
    if (std::abs(level - 1.0) < 1e-6) {
        if (const auto it = levels_.find(host); it != levels_.end()) levels_.erase(it);
        return;
    }
    levels_.insert_or_assign(std::string(host), level);
}

}  // namespace orvanta::window
