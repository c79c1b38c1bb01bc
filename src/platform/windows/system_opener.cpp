// Opening addresses and revealing files on Windows, through the shell: ShellExecuteExW with
// the "open" verb gives the user's default handler for the address's scheme, and
// SHOpenFolderAndSelectItems shows a file selected in Explorer.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/handler_address.h"

namespace orvanta::platform {
namespace {

// Converts in two passes: the first call, given no buffer, returns how many UTF-16 units are
// needed, and the second fills a string of just that size. The length is passed explicitly, so the
// view needs no terminator and none is counted: the two bytes of "é" give one unit. Empty input
// returns early because the API treats a zero length as an error.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

Error last_error() {
    // Read before anything else, since later API calls may overwrite the thread's last error.
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address through the cast
    // pointer, so LocalFree has to release it. IGNORE_INSERTS leaves sequences such as %1
    // untouched, as no arguments are supplied.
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
    // A code without system text still yields a message: code 1234567 becomes "error 1234567".
    if (text.empty()) text = "error " + std::to_string(code);
    return make_error(text);
}

class ShellOpener final : public toolkit::Opener {
public:
    Status open_with_default_handler(std::string_view address) override {
        // The shell puts lpFile into the handler's registered command line, usually as "%1".
        const Result<std::string> argument = handler_address(address);
        if (!argument) return argument.error();
        // Has to stay alive until the call returns, because lpFile points into it.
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

    // Explorer selects several files of one folder with one call; files of other folders take
    // a call each. Explorer answers such a call at once, so it is made here and done follows.
    void reveal_in_folder(std::vector<std::string> paths, RevealDone done) override {
        // A vector keeps the folders in the order they first appear: C:\a\1, C:\b\2, C:\a\3 make
        // two entries, the first holding two files.
        std::vector<std::pair<std::wstring, std::vector<std::wstring>>> folders;
        std::string failures;
        const auto fail = [&failures](const std::string& text) {
            if (!failures.empty()) failures += "; ";
            failures += text;
        };
        for (const std::string& path : paths) {
            const std::wstring file = widen(path);
            // A path that cannot be queried is noted and skipped, so the others are still tried.
            if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
                fail(path + ": " + last_error().description);
                continue;
            }
            const std::size_t slash = file.find_last_of(L"\\/");
            const std::wstring folder = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
            // Folders are compared as exact text, so two spellings of one folder, such as
            // different letter case, get separate calls.
            auto found = std::find_if(folders.begin(), folders.end(),
                                      [&folder](const auto& entry) { return entry.first == folder; });
            if (found == folders.end()) {
                folders.push_back({folder, {}});
                // push_back may reallocate and invalidate found, so it is pointed at the new last
                // entry.
                found = std::prev(folders.end());
            }
            found->second.push_back(file);
        }
        for (const auto& [folder, files] : folders) {
            PIDLIST_ABSOLUTE folder_item = ILCreateFromPathW(folder.c_str());
            if (!folder_item) {
                fail("cannot resolve the folder of " + std::to_string(files.size()) + " file(s)");
                continue;
            }
            std::vector<PIDLIST_ABSOLUTE> items;
            std::vector<PCUITEMID_CHILD> children;
            for (const std::wstring& file : files) {
                if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(file.c_str())) {
                    items.push_back(item);
                    // The child ID is a pointer inside item, not a copy, so the full lists are
                    // kept in items and freed only after the Explorer call.
                    children.push_back(ILFindLastID(reinterpret_cast<PCUIDLIST_RELATIVE>(item)));
                }
            }
            const HRESULT result = SHOpenFolderAndSelectItems(folder_item, static_cast<UINT>(children.size()),
                                                              children.data(), 0);
            for (PIDLIST_ABSOLUTE item : items) ILFree(item);
            ILFree(folder_item);
            if (FAILED(result)) fail("Explorer could not show the files");
        }
        // done runs once for the whole request, with an error if anything was noted, even when
        // other files were shown.
        if (!failures.empty()) {
            done(make_error(failures));
        } else {
            done({});
        }
    }
};

}  // namespace

std::unique_ptr<toolkit::Opener> make_system_opener() { return std::make_unique<ShellOpener>(); }

}  // namespace orvanta::platform
