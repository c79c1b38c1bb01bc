#pragma once
// Path texts as the platform reads them, without touching the file system: the pure path
// operations pages may call, for POSIX paths and for Windows paths (drive letters, "\" and
// "/" both separators, UNC shares, device paths), and the base folders pages can name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvanta::toolkit::ops {

enum class PathStyle { Posix, Windows };

// The style of the platform this build runs on.
PathStyle native_path_style();

char path_separator(PathStyle style);

// "." and empty parts dropped, ".." taken back against the part before it (and dropped at a
// root); one trailing separator kept. "" reads ".".
std::string normalize_path(std::string_view path, PathStyle style);
// The non-empty parts joined with the separator, then normalised; "." when all are empty.
std::string join_paths(const std::vector<std::string>& parts, PathStyle style);
// The path less its last part (trailing separators first): "." when there is no folder part,
// the root itself for a root.
std::string path_dirname(std::string_view path, PathStyle style);
// The last part, trailing separators ignored; "" for a root.
std::string path_basename(std::string_view path, PathStyle style);
// From the last "." of the base name on; "" when it has none or only a leading one.
std::string path_extname(std::string_view path, PathStyle style);
// POSIX: begins with "/". Windows: begins with a separator, or a drive letter, ":" and one.
bool path_is_absolute(std::string_view path, PathStyle style);
// The parts taken from the right until one is absolute, then `working_folder` before them
// when none was; normalised, with no trailing separator except a root's.
std::string resolve_paths(const std::vector<std::string>& parts, std::string_view working_folder, PathStyle style);
// `relative` inside `base`: an error when it is absolute, names a drive, or leaves `base`
// through "..".
Result<std::string> path_under(std::string_view base, std::string_view relative, PathStyle style);
// Whether `path` is `folder` or inside it; both must be absolute and normalised already.
// Windows compares without regard to ASCII case.
bool path_is_within(std::string_view path, std::string_view folder, PathStyle style);

// The folders pages can name (path.resolve_directory).
enum class BaseDirectory {
    AppData,
    AppConfig,
    AppCache,
    AppLocalData,
    AppLog,
    Home,
    Downloads,
    Documents,
    Desktop,
    Pictures,
    Music,
    Videos,
    Public,
    Templates,
    Fonts,
    Temp,
    Cache,
    Config,
    Data,
    LocalData,
    Runtime,
};

std::optional<BaseDirectory> parse_base_directory(std::string_view name);
std::vector<std::string_view> base_directory_names();
// The application's own folders: the ones a page may read image files from.
bool is_application_folder(BaseDirectory directory);

}  // namespace orvanta::toolkit::ops
