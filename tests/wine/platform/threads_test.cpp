// Named threads: the body runs on a thread of its own with the stack asked for, and the name
// is set through SetThreadDescription, which the layer looks up at run time.

#include "support.h"

#include "startup/run_shell.h"

namespace orvanta::platform {
namespace {

using namespace testing;

// Looked up as the layer looks up its counterpart: MinGW-w64 10's headers declare neither.
std::optional<std::string> thread_description(HANDLE thread) {
    using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
    if (!found) return std::nullopt;
    const auto get = reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(found));
    PWSTR description = nullptr;
    if (FAILED(get(thread, &description))) return std::nullopt;
    std::string text = narrow(description);
    LocalFree(description);
    return text;
}

TEST(NamedThread, RunsTheBodyOnANamedThreadWithTheRequestedStack) {
    const DWORD caller = GetCurrentThreadId();
    DWORD ran_on = caller;
    std::optional<std::string> name;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    Status status = run_on_named_thread(startup::CONFIG_THREAD_NAME, startup::CONFIG_THREAD_STACK_BYTES, [&] {
        ran_on = GetCurrentThreadId();
        name = thread_description(GetCurrentThread());
        GetCurrentThreadStackLimits(&low, &high);
    });
    ASSERT_TRUE(status.ok()) << status.error().description;
    EXPECT_NE(ran_on, caller);
    EXPECT_EQ(name, "config-generate");
    EXPECT_GE(high - low, startup::CONFIG_THREAD_STACK_BYTES);
}

TEST(NamedThread, TheMainThreadIsNamedMain) {
    name_main_thread();
    EXPECT_EQ(thread_description(GetCurrentThread()), "main");
}

TEST(NamedThread, AStackTheSystemRefusesIsAFailureWithTheSystemsDescription) {
    bool ran = false;
    // More address space than a 64-bit process has.
    Status status = run_on_named_thread("too-large", std::size_t{1} << 50, [&] { ran = true; });
    ASSERT_FALSE(status.ok());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(status.error().description.empty());
}

}  // namespace
}  // namespace orvanta::platform
