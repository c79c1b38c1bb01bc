/*
 * Follows downloads from start to finish and shows the successful ones in their folder. A start
 * event stores its destination under the URL text; the finish event removes that entry, and a
 * success passes the path to the RevealBatcher. The batcher gathers paths until its scheduled
 * flush sends them to the opener in one request. The table and the batcher each guard their own
 * state with their own mutex.
 */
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
        // Extracting the node only unlinks it; its string is moved out and its memory freed after
        // the lock is released.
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

std::shared_ptr<RevealBatcher> RevealBatcher::create(toolkit::Opener& opener, Diagnostics& diagnostics,
                                                     Schedule schedule) {
    // The object must be owned by a shared_ptr, since add relies on weak_from_this. The
    // constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<RevealBatcher>(new RevealBatcher(opener, diagnostics, std::move(schedule)));
}

RevealBatcher::RevealBatcher(toolkit::Opener& opener, Diagnostics& diagnostics, Schedule schedule)
    : opener_(opener), diagnostics_(diagnostics), schedule_(std::move(schedule)) {}

void RevealBatcher::add(std::string path) {
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Only the path that finds the list empty schedules a flush. With paths at 0, 400 and 900
        // ms, one flush due at 1000 ms takes all three; a path arriving after that flush finds the
        // list empty and starts a new wait.
        first = gathered_.empty();
        gathered_.push_back(std::move(path));
    }
    // Scheduling happens outside the lock, because flush takes the same mutex and a scheduler that
    // ran the task at once would otherwise block on it.
    if (first) {
        std::weak_ptr<RevealBatcher> self = weak_from_this();
        schedule_(REVEAL_GATHER_TIME, [self] {
            if (const std::shared_ptr<RevealBatcher> batcher = self.lock()) batcher->flush();
        });
    }
}

void RevealBatcher::flush() {
    std::vector<std::string> paths;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        paths.swap(gathered_);
    }
    if (paths.empty()) return;
    // The callback holds the diagnostics pointer and not the batcher, so the answer may arrive
    // after the batcher is gone; the Diagnostics object must outlive it.
    Diagnostics* sink = &diagnostics_;
    opener_.reveal_in_folder(std::move(paths), [sink](const Status& outcome) {
        if (!outcome) sink->write_line(REVEAL_FAILED_MESSAGE, outcome.error().description);
    });
}

bool handle_download(DownloadDestinations& destinations, RevealBatcher& reveals,
                     const toolkit::DownloadEvent& event) {
    std::visit(
        [&](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, toolkit::DownloadStarted>) {
                // The key is the serialized URL, so the finish event must carry the same URL text
                // for the entry to be found.
                destinations.record(e.url.href(), e.destination);
            } else {
                // Taken before anything else, so a failed download leaves no entry behind.
                std::optional<std::string> recorded = destinations.take(e.url.href());
                const std::optional<std::string>& path = e.path.has_value() ? e.path : recorded;
                if (e.success && path.has_value()) {
                    reveals.add(*path);
                }
            }
        },
        event);
    return true;
}

}  // namespace orvanta
