#pragma once
// A copy of a folder that another process may be writing while it is read: the web storage
// folder of a shell that is already running. What cannot be read whole at that moment is
// left out rather than failing the copy; links and special files are never followed or
// copied, so the copy holds only what lies inside the folder itself.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvanta {

struct FolderSnapshot {
    std::uintmax_t files = 0;
    std::uintmax_t bytes = 0;
    // Paths relative to the source that were left out because they could not be read or
    // written; entries left out by name, links and special files are not listed.
    std::vector<std::string> failed;
};

// Copies the folders and regular files below from into into (created if missing, and
// expected to be empty), leaving out every entry, at any depth, whose name is in
// skip_names. An error only when from is not a readable folder or into cannot be made.
Result<FolderSnapshot> copy_folder_snapshot(const std::filesystem::path& from, const std::filesystem::path& into,
                                            const std::vector<std::string>& skip_names);

}  // namespace orvanta
