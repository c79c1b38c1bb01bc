#include "toolkit/qt/engine/web_storage.h"

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "common/folder_snapshot.h"

namespace orvanta::toolkit::qt {
namespace {

// What a copy leaves out: the lock, and what the engine rebuilds by itself (compiled shader
// and script caches, blobs of the running pages).
const std::vector<std::string>& left_out_of_copy() {
    static const std::vector<std::string> names{
        STORAGE_LOCK_FILE, "GPUCache", "GrShaderCache", "ShaderCache", "DawnCache", "Code Cache", "blob_storage",
    };
    return names;
}

}  // namespace

std::filesystem::path file_system_path(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

WebStorage::Claim WebStorage::claim(const QString& storage_folder) {
    if (!QDir().mkpath(storage_folder)) return make_error("the folder cannot be made");
    return platform::try_lock_file(
        file_system_path(QDir(storage_folder).filePath(QString::fromLatin1(STORAGE_LOCK_FILE))));
}

WebStorage::WebStorage(const QString& storage_folder, const QString& cache_folder, const QString& copy_name,
                       Diagnostics& diagnostics, Claim lock)
    : storage_path_(storage_folder), cache_path_(cache_folder) {
    if (lock && *lock) {
        lock_ = std::move(lock).value();
        return;
    }
    // Another shell holds the folder, or the lock cannot be taken at all (then another shell
    // may be using the folder all the same): never a second engine on it.
    const std::string folder = QDir::toNativeSeparators(storage_folder).toStdString();
    const std::string detail = work_on_copy(storage_folder, copy_name);
    if (lock) {
        diagnostics.write_line(STORAGE_IN_USE_MESSAGE, folder + "; " + detail);
    } else {
        diagnostics.write_line(STORAGE_NOT_LOCKED_MESSAGE, folder + " (" + lock.error().description + "); " + detail);
    }
}

std::string WebStorage::work_on_copy(const QString& storage_folder, const QString& copy_name) {
    auto copy = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(copy_name + QStringLiteral("-XXXXXX")));
    if (!copy->isValid()) {
        return "no copy could be made (" + copy->errorString().toStdString() +
               "), so this window's storage lasts only while it runs";
    }
    const QString storage_copy = copy->filePath(QStringLiteral("storage"));
    const auto snapshot =
        copy_folder_snapshot(file_system_path(storage_folder), file_system_path(storage_copy), left_out_of_copy());
    std::string detail = "this window works on a copy taken now, dropped when it closes";
    if (!snapshot) {
        detail += " (the copy is empty: " + snapshot.error().description + ")";
    } else if (!snapshot->failed.empty()) {
        detail += " (" + std::to_string(snapshot->failed.size()) + " entries could not be copied, the first \"" +
                  snapshot->failed.front() + "\")";
    }
    storage_path_ = storage_copy;
    cache_path_ = copy->filePath(QStringLiteral("cache"));
    copy_ = std::move(copy);
    return detail;
}

}  // namespace orvanta::toolkit::qt
