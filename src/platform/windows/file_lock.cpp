#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

class WindowsFileLock final : public FileLock {
public:
    explicit WindowsFileLock(HANDLE file) : file_(file) {}
    ~WindowsFileLock() override { CloseHandle(file_); }  // closing the handle drops the lock
    WindowsFileLock(const WindowsFileLock&) = delete;
    WindowsFileLock& operator=(const WindowsFileLock&) = delete;

private:
    HANDLE file_;
};

std::string last_error_text(DWORD code) {
    return "error " + std::to_string(static_cast<unsigned long>(code));
}

std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

Result<std::unique_ptr<FileLock>> try_lock_file(const std::filesystem::path& path) {
    // Shared opening, so that a second shell can open the file and find the lock taken.
    // OPEN_REPARSE_POINT and the check below: only a plain file of that name is a lock, never
    // what a link leads to.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return make_error("cannot open \"" + utf8_path(path) + "\": " + last_error_text(GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        return make_error("\"" + utf8_path(path) + "\" is not a regular file");
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD failure = GetLastError();
        CloseHandle(file);
        if (failure == ERROR_LOCK_VIOLATION) return std::unique_ptr<FileLock>();
        return make_error("cannot lock \"" + utf8_path(path) + "\": " + last_error_text(failure));
    }
    return std::unique_ptr<FileLock>(std::make_unique<WindowsFileLock>(file));
}

}  // namespace orvanta::platform
