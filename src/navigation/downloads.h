#pragma once
// Remembers where each running download goes, so that a finished one can be shown in its
// folder even when the finish event does not carry the path.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "toolkit/api.h"

namespace orvanta {

inline constexpr std::string_view REVEAL_FAILED_MESSAGE = "Indirilen dosya Finder'da gosterilemedi: ";

// URL text -> destination path, at most one entry per URL text. Safe to use from any thread.
// Every member takes the lock for exactly one map operation; nothing is called while it is
// held, so no caller can ever wait on a platform service through it.
//
// There is no "poisoned lock" path: std::mutex has no such state. A lock_guard releases the
// lock on every exit, exceptions included, and the one map operation inside either completes
// or leaves the map as it was (std::map's strong guarantee for a single insertion or
// extraction). A holder that fails thus leaves neither a held lock nor a half-changed table.
class DownloadDestinations {
public:
    // A later start of the same URL replaces the destination of the earlier one.
    void record(std::string url, std::string destination);
    // Removes the URL's entry and gives its destination, or nothing when there is none.
    std::optional<std::string> take(const std::string& url);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> destinations_;
};

// Downloads that finish within this time of the first of them are shown together.
inline constexpr std::chrono::milliseconds REVEAL_GATHER_TIME{1000};

// Shows finished downloads in the file manager: the first path waits REVEAL_GATHER_TIME for
// others, then all of them go out in one request that selects them all. The file manager's
// answer arrives later and never holds up the caller; a failure is one diagnostic line per
// request. Safe to use from any thread; its lock is never held while the opener runs. Scheduled
// work finds the batcher gone, and does nothing, once its owner has let it go.
class RevealBatcher : public std::enable_shared_from_this<RevealBatcher> {
public:
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

    static std::shared_ptr<RevealBatcher> create(toolkit::Opener& opener, Diagnostics& diagnostics,
                                                 Schedule schedule);
    void add(std::string path);

private:
    RevealBatcher(toolkit::Opener& opener, Diagnostics& diagnostics, Schedule schedule);
    void flush();

    toolkit::Opener& opener_;
    Diagnostics& diagnostics_;
    Schedule schedule_;
    std::mutex mutex_;
    std::vector<std::string> gathered_;
};

// The download hook, for both events; always true, so a started download proceeds to the
// engine's destination unchanged. A successful finish reveals the event's path, or else the
// recorded one; a failed finish only forgets the entry.
bool handle_download(DownloadDestinations& destinations, RevealBatcher& reveals,
                     const toolkit::DownloadEvent& event);

}  // namespace orvanta
