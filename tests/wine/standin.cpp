// The program the tests start where Windows would start another one.
//
//   standin.exe [arguments...]        appends its arguments (the program path left out), as
//                                     read by the shell's command_line_arguments, as one
//                                     JSON array line to the file named by
//                                     ORVANTA_STANDIN_LOG; the registered handler of the
//                                     tests' schemes and of orvanta: in the prefix
//   standin.exe --hold-lock PATH      takes the storage lock on PATH, writes "held", "busy"
//                                     or "error: ..." and a newline on standard output,
//                                     then waits to be killed
//   standin.exe --wait                waits to be killed (a child holding inherited handles)

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/json_string.h"
#include "platform/platform.h"

namespace {

[[noreturn]] void wait_forever() {
    for (;;) Sleep(INFINITE);
}

int hold_lock(const std::string& path) {
    auto lock = orvanta::platform::try_lock_file(std::filesystem::path(std::u8string(path.begin(), path.end())));
    if (!lock) {
        std::printf("error: %s\n", lock.error().description.c_str());
    } else {
        std::printf("%s\n", *lock ? "held" : "busy");
    }
    std::fflush(stdout);
    wait_forever();
}

int record(const std::vector<std::string>& arguments) {
    const DWORD size = GetEnvironmentVariableW(L"ORVANTA_STANDIN_LOG", nullptr, 0);
    if (size == 0) return 2;
    std::wstring log(size, L'\0');
    log.resize(GetEnvironmentVariableW(L"ORVANTA_STANDIN_LOG", log.data(), size));
    std::string line = "[";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) line += ",";
        line += orvanta::json_string_literal(arguments[i]);
    }
    line += "]\n";
    // Appends of one write each, so that handlers started at once do not mix their lines.
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size() ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = orvanta::platform::command_line_arguments(argc, argv);
    if (arguments.size() == 3 && arguments[1] == "--hold-lock") return hold_lock(arguments[2]);
    if (arguments.size() == 2 && arguments[1] == "--wait") wait_forever();
    return record(arguments);
}
