#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

constexpr int NAME_ATTEMPTS = 16;

std::string errno_text(int code) { return std::strerror(code); }

// A name no one can have prepared: random, in the same folder (a rename replaces only within
// one file system), hidden, and telling whose file it is.
fs::path temporary_name(const fs::path& path) {
    std::random_device source;
    char suffix[9];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(source()));
    return path.parent_path() / ("." + path.filename().string() + "." + suffix + ".tmp");
}

// A new file of its own: EXCL makes the open fail on any entry of that name, a link included.
int create_temporary(const fs::path& path, fs::path& temporary) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        temporary = temporary_name(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename itself is on disk only once the folder is: without this a crash can leave the
// old file, which is still a whole one.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

}  // namespace

Status write_own_file(const fs::path& path, std::string_view bytes) {
    const fs::path folder = path.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return make_error("cannot make \"" + folder.string() + "\": " + error.message());

    fs::path temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return make_error("cannot create a file in \"" + folder.string() + "\": " + errno_text(errno));
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return make_error("cannot write \"" + temporary.string() + "\": " + errno_text(written ? errno : write_error));
    }
    // rename replaces the entry at path, whatever it is; it never opens what a link leads to.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(temporary.c_str());
        return make_error("cannot replace \"" + path.string() + "\": " + errno_text(rename_error));
    }
    sync_folder(folder);
    return {};
}

}  // namespace orvanta::platform
