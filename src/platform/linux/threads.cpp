#include <pthread.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

extern "C" void* thread_main(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    // Linux keeps at most 15 bytes of a thread name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

}  // namespace

Status run_on_named_thread(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
    ThreadStart start{std::string(name), std::move(body)};
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) return make_error(std::strerror(rc));
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attributes, thread_main, &start);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return make_error(std::strerror(rc));
    pthread_join(thread, nullptr);
    return {};
}

// On Linux the main thread's name is the process name that ps and the desktop show, so it
// stays the executable's own.
void name_main_thread() {}

}  // namespace orvanta::platform
