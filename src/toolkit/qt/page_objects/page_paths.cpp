/*
 * Answers a page's questions about paths: where the platform's base folders lie, and how to
 * resolve, join and take apart path text. base_folder asks QStandardPaths for a folder and signals
 * a missing one with an empty string, which the path.resolve_directory operation turns into a
 * failed call. The operations read their arguments from JSON, refuse bad ones as invalid
 * arguments, and leave most of the text work to the ops path functions, passing the one path style
 * read at registration.
 */
#include "toolkit/qt/page_objects/page_paths.h"

#include <QDir>
#include <QStandardPaths>

#include "toolkit/ops/resource_args.h"
#include "toolkit/qt/application/menu_support.h"

namespace orvanta::toolkit::qt {

using ops::CallContext;
using ops::CallResult;
using ops::Json;

// The application's folders are a generic location plus the identifier: with a data location of
// /data and the identifier app, AppData and AppLocalData both give /data/app and, off macOS,
// AppLog gives /data/app/logs. The other folders come back as the platform gives them, without the
// identifier.
QString base_folder(ops::BaseDirectory directory, const QString& identifier) {
    using ops::BaseDirectory;
    const auto location = [](QStandardPaths::StandardLocation where) {
        return QStandardPaths::writableLocation(where);
    };
    // The empty base is caught first because QDir reads an empty path as the current directory,
    // which would turn a missing folder into one under the working directory.
    const auto own = [&](QStandardPaths::StandardLocation where) {
        const QString base = location(where);
        return base.isEmpty() ? QString() : QDir(base).filePath(identifier);
    };
    switch (directory) {
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
        return own(QStandardPaths::GenericDataLocation);
    case BaseDirectory::AppConfig:
        return own(QStandardPaths::GenericConfigLocation);
    case BaseDirectory::AppCache:
        return own(QStandardPaths::GenericCacheLocation);
    case BaseDirectory::AppLog: {
        // On macOS logs go under the home folder's Library/Logs, with the identifier as the last
        // part and no logs subfolder.
        if (IS_MACOS) return QDir(location(QStandardPaths::HomeLocation)).filePath(QStringLiteral("Library/Logs/") + identifier);
        const QString data = own(QStandardPaths::GenericDataLocation);
        return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("logs"));
    }
    case BaseDirectory::Home:
        return location(QStandardPaths::HomeLocation);
    case BaseDirectory::Downloads:
        return location(QStandardPaths::DownloadLocation);
    case BaseDirectory::Documents:
        return location(QStandardPaths::DocumentsLocation);
    case BaseDirectory::Desktop:
        return location(QStandardPaths::DesktopLocation);
    case BaseDirectory::Pictures:
        return location(QStandardPaths::PicturesLocation);
    case BaseDirectory::Music:
        return location(QStandardPaths::MusicLocation);
    case BaseDirectory::Videos:
        return location(QStandardPaths::MoviesLocation);
    case BaseDirectory::Public:
        return location(QStandardPaths::PublicShareLocation);
    case BaseDirectory::Templates:
        return location(QStandardPaths::TemplatesLocation);
    case BaseDirectory::Fonts:
        return location(QStandardPaths::FontsLocation);
    case BaseDirectory::Temp:
        return location(QStandardPaths::TempLocation);
    case BaseDirectory::Cache:
        return location(QStandardPaths::GenericCacheLocation);
    case BaseDirectory::Config:
        return location(QStandardPaths::GenericConfigLocation);
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
        return location(QStandardPaths::GenericDataLocation);
    case BaseDirectory::Runtime:
        return location(QStandardPaths::RuntimeLocation);
    }
    return {};
}

std::string native_path(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

void add_path_operations(ops::OperationTable& table, const std::string& identifier) {
    const ops::PathStyle style = ops::native_path_style();
    // Builds an operation from a function that maps one path to text. The function pointer and the
    // style are captured by value, so the operation stays valid after this function returns.
    const auto one = [style](std::string (*operation)(std::string_view, ops::PathStyle)) {
        return [style, operation](const CallContext&, const Json& args) -> CallResult {
            auto path = ops::text_argument(args, "path");
            if (!path) return ops::invalid_argument(path.error().description);
            return Json(operation(*path, style));
        };
    };
    table.add("path.resolve_directory", [identifier, style](const CallContext&, const Json& args) -> CallResult {
        auto name = ops::text_argument(args, "directory");
        if (!name) return ops::invalid_argument(name.error().description);
        const auto directory = ops::parse_base_directory(*name);
        if (!directory) return ops::invalid_argument("\"" + *name + "\" is not a base folder");
        auto path = ops::optional_argument<std::string>(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        const QString folder = base_folder(*directory, QString::fromStdString(identifier));
        // The directory name was a known one, so a missing folder is a failed call and not an
        // invalid argument.
        if (folder.isEmpty()) return ops::failed("this platform has no such folder");
        auto resolved = ops::path_under(native_path(folder), path->value_or(""), style);
        if (!resolved) return ops::invalid_argument(resolved.error().description);
        return Json(*resolved);
    });
    // The working directory is read on each call, so a change to it after registration takes
    // effect.
    table.add("path.resolve", [style](const CallContext&, const Json& args) -> CallResult {
        auto paths = ops::text_list_argument(args, "paths");
        if (!paths) return ops::invalid_argument(paths.error().description);
        return Json(ops::resolve_paths(*paths, native_path(QDir::currentPath()), style));
    });
    table.add("path.normalize", one(ops::normalize_path));
    table.add("path.join", [style](const CallContext&, const Json& args) -> CallResult {
        auto paths = ops::text_list_argument(args, "paths");
        if (!paths) return ops::invalid_argument(paths.error().description);
        return Json(ops::join_paths(*paths, style));
    });
    table.add("path.dirname", one(ops::path_dirname));
    table.add("path.basename", [style](const CallContext&, const Json& args) -> CallResult {
        auto path = ops::text_argument(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        auto ext = ops::optional_argument<std::string>(args, "ext");
        if (!ext) return ops::invalid_argument(ext.error().description);
        std::string base = ops::path_basename(*path, style);
        // The suffix goes only when something remains before it: with ext .txt, a base of
        // notes.txt (9 characters against 4) becomes notes, while a base of .txt stays whole. The
        // match is case-sensitive, so notes.TXT keeps its ending.
        if (*ext && !(*ext)->empty() && base.size() > (*ext)->size() && base.ends_with(**ext)) {
            base.resize(base.size() - (*ext)->size());
        }
        return Json(base);
    });
    table.add("path.extname", one(ops::path_extname));
    // Written out because its result is a boolean, which the helper for text results can't carry.
    table.add("path.is_absolute", [style](const CallContext&, const Json& args) -> CallResult {
        auto path = ops::text_argument(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        return Json(ops::path_is_absolute(*path, style));
    });
}

}  // namespace orvanta::toolkit::qt
