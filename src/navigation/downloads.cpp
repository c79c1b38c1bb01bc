#include "navigation/downloads.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace orvanta {

void DownloadDestinations::record(std::string url, std::string destination) {
    // The strings were built by the caller; under the lock there is only the map operation.
    const std::lock_guard<std::mutex> lock(mutex_);
    destinations_.insert_or_assign(std::move(url), std::move(destination));
}

std::optional<std::string> DownloadDestinations::take(const std::string& url) {
    std::map<std::string, std::string, std::less<>>::node_type node;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        node = destinations_.extract(url);
    }
    if (node.empty()) {
        return std::nullopt;
    }
    return std::move(node.mapped());
}

std::size_t DownloadDestinations::size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return destinations_.size();
}

bool handle_download(DownloadDestinations& destinations, toolkit::Opener& opener,
                     Diagnostics& diagnostics, const toolkit::DownloadEvent& event) {
    std::visit(
        [&](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, toolkit::DownloadStarted>) {
                destinations.record(e.url.href(), e.destination);
            } else {
                // Taken before anything else, so a failed download leaves no entry behind.
                std::optional<std::string> recorded = destinations.take(e.url.href());
                const std::optional<std::string>& path = e.path.has_value() ? e.path : recorded;
                if (e.success && path.has_value()) {
                    const Status revealed = opener.reveal_in_folder(*path);
                    if (!revealed) {
                        diagnostics.write_line(REVEAL_FAILED_MESSAGE, revealed.error().description);
                    }
                }
            }
        },
        event);
    return true;
}

}  // namespace orvanta
