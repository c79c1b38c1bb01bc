#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

bool owner_is_trusted(const struct stat& status) { return status.st_uid == 0 || status.st_uid == ::geteuid(); }

// Each folder from the root down to path, as lstat sees it: a link is judged by its owner
// (its own mode means nothing), a folder also by who may write in it.
bool every_step_is_trusted(const std::filesystem::path& path) {
    std::filesystem::path step;
    for (const auto& part : path) {
        step /= part;
        struct stat status {};
        if (::lstat(step.c_str(), &status) != 0 || !owner_is_trusted(status)) return false;
        if (S_ISLNK(status.st_mode)) continue;
        if (!S_ISDIR(status.st_mode) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    }
    return true;
}

}  // namespace

bool is_trusted_folder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    const std::filesystem::path named = std::filesystem::absolute(folder, error).lexically_normal();
    if (error) return false;
    // As named, so that no link on the way sits where someone else could swap it, and as
    // resolved, so that the folder the links lead to is judged too.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(named.c_str(), nullptr), &std::free);
    if (!resolved) return false;
    struct stat status {};
    if (::stat(resolved.get(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    return every_step_is_trusted(named) && every_step_is_trusted(resolved.get());
}

}  // namespace orvanta::platform
