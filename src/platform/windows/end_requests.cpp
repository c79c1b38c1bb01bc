// A windowed program on Windows gets no console control events; the session's end reaches it
// as window messages (WM_QUERYENDSESSION, WM_ENDSESSION), which Qt turns into the application's
// own closing. Nothing to watch here.
#include "platform/platform.h"

namespace orvanta::platform {
namespace {

class Unwatched final : public EndRequests {
public:
    std::intptr_t descriptor() const override { return -1; }
    bool take() override { return false; }
};

}  // namespace

std::unique_ptr<EndRequests> watch_end_requests() { return std::make_unique<Unwatched>(); }

}  // namespace orvanta::platform
