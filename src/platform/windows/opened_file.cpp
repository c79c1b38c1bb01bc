#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"

namespace orvanta::platform {
namespace {

// "\\?\C:\a" is "C:\a", "\\?\UNC\server\share" is "\\server\share": the forms the rest of
// the shell compares paths in.
std::wstring without_long_prefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

}  // namespace

Result<OpenedFile> read_opened_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // OPEN_REPARSE_POINT: a link at the end is opened as itself and then refused, not followed.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return make_error("cannot open the file: error " + std::to_string(static_cast<unsigned long>(GetLastError())));
    }
    struct Closer {
        HANDLE handle;
        ~Closer() { CloseHandle(handle); }
    } closer{file};

    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return make_error("cannot read its status");
    // The system's record of what the handle refers to, not a name looked up again.
    std::wstring real(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, real.data(), static_cast<DWORD>(real.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= real.size()) return make_error("the system does not tell where the open file is");
    real.resize(length);

    OpenedFile opened;
    opened.real_path = std::filesystem::path(without_long_prefix(std::move(real)));
    opened.regular = GetFileType(file) == FILE_TYPE_DISK &&
                     (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    opened.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (!opened.regular) return opened;
    const std::size_t want = max_bytes + 1;
    opened.bytes.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(want - got, 1u << 20));
        DWORD read = 0;
        if (!ReadFile(file, opened.bytes.data() + got, chunk, &read, nullptr)) return make_error("cannot read it");
        if (read == 0) break;
        got += read;
    }
    opened.bytes.resize(got);
    return opened;
}

}  // namespace orvanta::platform
