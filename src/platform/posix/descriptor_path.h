#pragma once
// What Linux and macOS do differently for the shared POSIX sources.

#include <filesystem>
#include <optional>

namespace orvanta::platform {

// The path the system resolved for an open descriptor; none when it cannot tell.
std::optional<std::filesystem::path> descriptor_path(int fd);

}  // namespace orvanta::platform
