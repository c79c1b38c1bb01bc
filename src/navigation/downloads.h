#pragma once
// Remembers where each running download goes, so that a finished one can be shown in its
// folder even when the finish event does not carry the path.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// The download hook, for both events; always true, so a started download proceeds to the
// engine's destination unchanged. A successful finish reveals the event's path, or else the
// recorded one; a failed finish only forgets the entry.
bool handle_download(DownloadDestinations& destinations, toolkit::Opener& opener,
                     Diagnostics& diagnostics, const toolkit::DownloadEvent& event);

}  // namespace orvanta
