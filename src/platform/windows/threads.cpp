#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

struct ThreadStart {
    std::wstring name;
    std::function<void()> body;
};

DWORD WINAPI thread_main(LPVOID arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    SetThreadDescription(GetCurrentThread(), start->name.c_str());
    start->body();
    return 0;
}

std::string describe(DWORD code) {
    char* buffer = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = buffer ? buffer : "error " + std::to_string(code);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

Status run_on_named_thread(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
    ThreadStart start{std::wstring(name.begin(), name.end()), std::move(body)};
    // Reserve, not commit, the whole stack.
    HANDLE thread = CreateThread(nullptr, stack_bytes, thread_main, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return make_error(describe(GetLastError()));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

void name_main_thread() { SetThreadDescription(GetCurrentThread(), L"main"); }

}  // namespace orvanta::platform
