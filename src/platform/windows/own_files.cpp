#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

constexpr int NAME_ATTEMPTS = 16;

std::string error_text(DWORD code) { return "error " + std::to_string(static_cast<unsigned long>(code)); }

// A name no one can have prepared: random, in the same folder (a move replaces only within
// one volume), and telling whose file it is.
fs::path temporary_name(const fs::path& path) {
    std::random_device source;
    const unsigned value = source();
    std::wstring suffix;
    for (int shift = 28; shift >= 0; shift -= 4) suffix += L"0123456789abcdef"[(value >> shift) & 0xFu];
    return path.parent_path() / (L"." + path.filename().wstring() + L"." + suffix + L".tmp");
}

// A new file of its own: CREATE_NEW fails on any entry of that name, a link included.
HANDLE create_temporary(const fs::path& path, fs::path& temporary) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        temporary = temporary_name(path);
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

Status write_own_file(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return make_error("cannot make the folder: " + error.message());

    fs::path temporary;
    HANDLE file = create_temporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return make_error("cannot create a file in the folder: " + error_text(GetLastError()));
    }
    const bool written = write_all(file, bytes) && FlushFileBuffers(file);
    const DWORD write_error = GetLastError();
    CloseHandle(file);
    if (!written) {
        DeleteFileW(temporary.c_str());
        return make_error("cannot write the new file: " + error_text(write_error));
    }
    // The move replaces the entry at path, whatever it is; it never opens what a link leads to.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD move_error = GetLastError();
        DeleteFileW(temporary.c_str());
        return make_error("cannot replace the file: " + error_text(move_error));
    }
    return {};
}

}  // namespace orvanta::platform
