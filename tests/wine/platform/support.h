#pragma once
// What the Windows platform tests share: a private folder, the stand-in program beside the
// test executable, starting it with a given command line, and reading what it recorded.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace orvanta::platform::testing {

namespace fs = std::filesystem;

inline std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

inline std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// The Wine version when the tests run under Wine: where Wine does what Windows does not, the
// tests say so and check what Wine does.
inline std::optional<std::string> wine_version() {
    using WineGetVersion = const char*(CDECL*)();
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
    if (!found) return std::nullopt;
    return std::string(reinterpret_cast<WineGetVersion>(reinterpret_cast<void (*)()>(found))());
}

inline fs::path executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return fs::path(path).parent_path();
}

inline fs::path standin_path() { return executable_folder() / "wine_standin.exe"; }

// The long form of a path whose parts exist: the temporary folder may be handed out in 8.3
// short names, which the system's record of an open file never uses.
inline fs::path long_path(const fs::path& path) {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return path;
    buffer.resize(length);
    return fs::path(buffer);
}

// A fresh folder under the temporary folder, removed with the fixture.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path base = long_path(fs::temp_directory_path());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = base / ("orvanta-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                        std::to_string(GetCurrentProcessId()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
};

// A program started with exactly the given command line (the first argument included), its
// standard output on a pipe when asked for. Killed when the object goes, if still running.
class Child {
public:
    Child(const std::wstring& command_line, bool capture_output, bool inherit_handles = false) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        HANDLE write_end = nullptr;
        if (capture_output) {
            if (!CreatePipe(&output_, &write_end, &inheritable, 0)) return;
            SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = write_end;
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        }
        std::wstring mutable_line = command_line;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(standin_path().c_str(), mutable_line.data(), nullptr, nullptr,
                           capture_output || inherit_handles, 0, nullptr, nullptr, &startup, &process)) {
            process_ = process.hProcess;
            CloseHandle(process.hThread);
        }
        if (write_end) CloseHandle(write_end);
    }
    ~Child() {
        kill();
        if (output_) CloseHandle(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return process_ != nullptr; }

    // One line of its standard output, without the newline.
    std::string read_line() {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(output_, &c, 1, &got, nullptr) && got == 1 && c != '\n') line.push_back(c);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    // Ends it as the task manager would, and waits until the system has let it go.
    void kill() {
        if (!process_) return;
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, 10000);
        CloseHandle(process_);
        process_ = nullptr;
    }

    // Its exit code once it ended by itself within the time given.
    std::optional<DWORD> wait(DWORD milliseconds) {
        if (!process_ || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
};

// The stand-in's records in its log file: one JSON array of arguments per start. Waits (up
// to a bound) for the number expected, since handlers run in processes of their own.
inline std::vector<std::vector<std::string>> recorded(const fs::path& log, std::size_t expected,
                                                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    std::vector<std::vector<std::string>> records;
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        records.clear();
        std::ifstream in(log, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (parsed.is_array()) records.push_back(parsed.get<std::vector<std::string>>());
        }
        if (records.size() >= expected || std::chrono::steady_clock::now() > until) return records;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace orvanta::platform::testing
