/*
 * Takes the arguments as UTF-8 from the process's own wide command line, and falls back to argv
 * only when that line cannot be split.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

std::string to_utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminating NUL: 1 is an empty argument, 0 a failed conversion.
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminating NUL
    return utf8;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
    // The array and its strings are one block, so this comes after the last conversion.
    LocalFree(wide);
    return arguments;
}

}  // namespace orvanta::platform
