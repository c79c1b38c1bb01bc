#pragma once
// What Linux and macOS do differently for the sources they share.

#include <filesystem>
#include <optional>

namespace orvanta::platform {

// The path the system resolved for an open descriptor; none when it cannot tell.
std::optional<std::filesystem::path> descriptor_path(int fd);

// The folder for the user's sockets that the system keeps private to the user; none when the
// session names none.
std::optional<std::filesystem::path> private_runtime_folder();

}  // namespace orvanta::platform
