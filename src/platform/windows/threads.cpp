#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

struct ThreadStart {
    std::wstring name;
    std::function<void()> body;
};

// Looked up at run time: older SDK headers (MinGW-w64 10 among them) do not declare it, and
// Windows before 10 1607 does not have it; a thread without a name works all the same.
void set_thread_description(const wchar_t* name) {
    using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto function = [] {
        const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
        // Through void(*)(), the one function pointer type every other converts to cleanly.
        return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(found));
    }();
    if (function) function(GetCurrentThread(), name);
}

DWORD WINAPI thread_main(LPVOID arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    set_thread_description(start->name.c_str());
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

void name_main_thread() { set_thread_description(L"main"); }

}  // namespace orvanta::platform
