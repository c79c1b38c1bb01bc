// The end requests as signals, passed to the event loop through a pipe written by the signal
// handler: the handler does nothing else, since hardly anything may run inside one.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

constexpr std::array END_SIGNALS{SIGTERM, SIGHUP, SIGINT};

volatile std::sig_atomic_t write_end = -1;
volatile std::sig_atomic_t requested = 0;

extern "C" void on_end_signal(int signal_number) {
    if (requested) {
        // The second request: the shell is ending already, and whoever asks again wants it gone now.
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
        return;
    }
    requested = 1;
    const int saved = errno;
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const auto written = ::write(write_end, &byte, 1);
    errno = saved;
}

bool set_flags(int fd) {
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

class SignalPipe final : public EndRequests {
public:
    // The handlers stay, and the pipe with them: a signal may come until the process ends.
    explicit SignalPipe(int read_end) : read_end_(read_end) {}
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    std::intptr_t descriptor() const override { return read_end_; }
    bool take() override {
        std::array<char, 16> bytes{};
        bool any = false;
        while (true) {
            const auto got = ::read(read_end_, bytes.data(), bytes.size());
            if (got > 0) {
                any = true;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            return any;
        }
    }

private:
    int read_end_;
};

class Unwatched final : public EndRequests {
public:
    std::intptr_t descriptor() const override { return -1; }
    bool take() override { return false; }
};

}  // namespace

std::unique_ptr<EndRequests> watch_end_requests() {
    int ends[2];
    if (write_end != -1 || ::pipe(ends) != 0) return std::make_unique<Unwatched>();
    if (!set_flags(ends[0]) || !set_flags(ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::make_unique<Unwatched>();
    }
    write_end = ends[1];
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal's handler never runs inside the first one's.
    for (const int number : END_SIGNALS) sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (const int number : END_SIGNALS) ::sigaction(number, &action, nullptr);
    return std::make_unique<SignalPipe>(ends[0]);
}

}  // namespace orvanta::platform
