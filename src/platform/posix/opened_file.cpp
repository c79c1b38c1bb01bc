#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/descriptor_path.h"

namespace orvanta::platform {

Result<OpenedFile> read_opened_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // NOFOLLOW: a link at the end is refused, not followed; NONBLOCK: a pipe put where a file
    // was expected does not hold the caller until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return make_error("cannot open \"" + path.string() + "\": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat status {};
    if (::fstat(fd, &status) != 0) return make_error(std::string("cannot read its status: ") + std::strerror(errno));
    auto real = descriptor_path(fd);
    if (!real) return make_error("the system does not tell where the open file is");
    OpenedFile opened;
    opened.real_path = std::move(*real);
    opened.regular = S_ISREG(status.st_mode);
    opened.size = static_cast<std::uint64_t>(status.st_size);
    if (!opened.regular) return opened;
    const std::size_t want = max_bytes + 1;
    opened.bytes.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, opened.bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return make_error(std::string("cannot read it: ") + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    opened.bytes.resize(got);
    return opened;
}

}  // namespace orvanta::platform
