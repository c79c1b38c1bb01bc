#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

class FlockLock final : public FileLock {
public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override { ::close(fd_); }  // closing the descriptor drops the lock
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;

private:
    int fd_;
};

}  // namespace

Result<std::unique_ptr<FileLock>> try_lock_file(const std::filesystem::path& path) {
    // CLOEXEC: the engine's helper processes must not carry the lock on after the shell.
    // NOFOLLOW, NONBLOCK and the check below: only a regular file of that name is a lock, never
    // what a link leads to, nor a pipe that would hold the start.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return make_error("cannot open \"" + path.string() + "\": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return make_error("\"" + path.string() + "\" is not a regular file");
    }
    // flock, not fcntl locks: those belong to the process, so a second lock of the same
    // process would succeed, and closing any descriptor of the file would drop them.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK) return std::unique_ptr<FileLock>();
        return make_error("cannot lock \"" + path.string() + "\": " + std::strerror(failure));
    }
    return std::unique_ptr<FileLock>(std::make_unique<FlockLock>(fd));
}

}  // namespace orvanta::platform
