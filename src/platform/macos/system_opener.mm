// Opening addresses and revealing files on macOS, through NSWorkspace.

#import <AppKit/AppKit.h>

#include <pthread.h>

#include <cstring>
#include <vector>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

NSString* to_ns(std::string_view text) {
    return [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}

class WorkspaceOpener final : public toolkit::Opener {
public:
    Status open_with_default_handler(std::string_view address) override {
        NSURL* url = [NSURL URLWithString:to_ns(address)];
        if (!url) return make_error("not an address macOS can open: " + std::string(address));
        if (![[NSWorkspace sharedWorkspace] openURL:url]) {
            return make_error("no application opens " + std::string(address));
        }
        return {};
    }

    // Finder takes the request without answering, so the call does not wait on it.
    void reveal_in_folder(std::vector<std::string> paths, RevealDone done) override {
        NSMutableArray<NSURL*>* urls = [NSMutableArray arrayWithCapacity:paths.size()];
        std::string missing;
        for (const std::string& path : paths) {
            NSString* file = to_ns(path);
            if (![[NSFileManager defaultManager] fileExistsAtPath:file]) {
                if (!missing.empty()) missing += "; ";
                missing += path + ": " + std::strerror(ENOENT);
                continue;
            }
            [urls addObject:[NSURL fileURLWithPath:file]];
        }
        if (urls.count > 0) [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:urls];
        if (!missing.empty()) {
            done(make_error(missing));
        } else {
            done({});
        }
    }
};

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    pthread_setname_np(start->name.c_str());
    start->body();
    return nullptr;
}

}  // namespace

std::unique_ptr<toolkit::Opener> make_system_opener() { return std::make_unique<WorkspaceOpener>(); }

Status run_on_named_thread(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
    ThreadStart start{std::string(name), std::move(body)};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attributes, thread_main, &start);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return make_error(std::strerror(rc));
    pthread_join(thread, nullptr);
    return {};
}

void name_main_thread() { pthread_setname_np("main"); }

}  // namespace orvanta::platform
