#pragma once
// Where the engine keeps the pages' storage (cookies, local storage, databases) and its cache.
//
// The engine serves one storage folder to one process: a second shell started on the folder
// of a running one would find it locked and silently work on empty storage kept in memory,
// logged out and forgetting everything. So a shell holds a lock on its folder while it runs,
// and a shell that finds the lock taken works on a copy of the folder taken at its start,
// which it drops when it ends. What the first shell stores is never touched by the second.
// (A second start first offers its link to the running shell, which then takes over; the copy
// is for a running shell that does not answer.)

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "platform/platform.h"

namespace orvanta::toolkit::qt {

inline constexpr std::string_view STORAGE_IN_USE_MESSAGE = "Web depolama klasoru baska bir kabukta acik: ";
inline constexpr std::string_view STORAGE_NOT_LOCKED_MESSAGE = "Web depolama klasoru kilitlenemedi: ";

// The lock's file inside the storage folder; never copied.
inline constexpr const char* STORAGE_LOCK_FILE = "shell.lock";

// A path of Qt's in the form the platform calls take (the system's encoding of file names).
std::filesystem::path file_system_path(const QString& path);

class WebStorage {
public:
    // The folder's lock, taken now if no other shell holds it: the lock, an empty pointer when
    // another shell holds it, an error when there is no lock to be had (a read-only folder,
    // a lock file that is no regular file). Without the lock the folder may be another
    // shell's: the start goes on as when one holds it.
    using Claim = Result<std::unique_ptr<platform::FileLock>>;
    static Claim claim(const QString& storage_folder);

    // storage_folder and cache_folder are the user's own; copy_name names the temporary
    // folder of a copy (the application's identifier); lock is the claim made on the folder.
    WebStorage(const QString& storage_folder, const QString& cache_folder, const QString& copy_name,
               Diagnostics& diagnostics, Claim lock);

    // Whether this shell holds the folder (and so is the one a second start hands over to).
    bool owns_folder() const { return lock_ != nullptr; }

    const QString& storage_path() const { return storage_path_; }
    const QString& cache_path() const { return cache_path_; }

private:
    // Moves this shell's storage to a copy of the folder taken now; the detail of the line
    // that says so.
    std::string work_on_copy(const QString& storage_folder, const QString& copy_name);

    std::unique_ptr<platform::FileLock> lock_;
    std::unique_ptr<QTemporaryDir> copy_;
    QString storage_path_;
    QString cache_path_;
};

}  // namespace orvanta::toolkit::qt
