// Opening addresses and revealing files on Windows, through the shell: ShellExecuteExW with
// the "open" verb gives the user's default handler for the address's scheme, and
// SHOpenFolderAndSelectItems shows a file selected in Explorer.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "platform/platform.h"
#include "platform/windows/handler_address.h"

namespace orvanta::platform {
namespace {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

Error last_error() {
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    }
    LocalFree(buffer);
    if (text.empty()) text = "error " + std::to_string(code);
    return make_error(text);
}

class ShellOpener final : public toolkit::Opener {
public:
    Status open_with_default_handler(std::string_view address) override {
        // The shell puts lpFile into the handler's registered command line, usually as "%1".
        const Result<std::string> argument = handler_address(address);
        if (!argument) return argument.error();
        const std::wstring target = widen(*argument);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // No UI of the system's own on failure: the caller writes its diagnostic.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = target.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&info)) return last_error();
        return {};
    }

    Status reveal_in_folder(std::string_view path) override {
        const std::wstring file = widen(path);
        if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return last_error();
        PIDLIST_ABSOLUTE item = ILCreateFromPathW(file.c_str());
        if (!item) return make_error("cannot resolve " + std::string(path));
        const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
        if (FAILED(result)) return make_error("Explorer could not show " + std::string(path));
        return {};
    }
};

}  // namespace

std::unique_ptr<toolkit::Opener> make_system_opener() { return std::make_unique<ShellOpener>(); }

}  // namespace orvanta::platform
