/*
 * Works on path texts alone, reading them by the rules of the style passed in. split_root first
 * cuts off the prefix that later steps must not take apart; the rest is then split, folded and put
 * back together by normalize_path, which joining and resolving also end in. The dirname, basename
 * and extname functions go through trimmed instead and keep the path's own spelling.
 * path_is_within compares characters only, so its inputs must have been normalised beforehand.
 * Parts are passed around as views into the caller's text, which has to outlive them.
 */
#include "toolkit/ops/paths.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvanta::toolkit::ops {
namespace {

// In the POSIX style a backslash is an ordinary character of a name, so "a\b" is one part.
bool is_separator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Root {
    std::string text;       // in normal form: "/", "C:\", "C:", "\", "\\server\share\"
    bool absolute = false;  // anchored at a root, so ".." stops there
    std::size_t length = 0;  // characters of the input it took
};

// The text is the normal form and the length counts what was written, and the two can differ:
// "//srv///share/x" gives "\\srv\share\", 12 characters, for 14 of input. Code that wants the path
// as written must slice by length, not by the size of the text.
Root split_root(std::string_view path, PathStyle style) {
    Root root;
    if (style == PathStyle::Posix) {
        if (!path.empty() && path[0] == '/') {
            root.text = "/";
            root.absolute = true;
            root.length = 1;
        }
        return root;
    }
    const auto sep = [&](std::size_t i) { return i < path.size() && is_separator(path[i], style); };
    if (sep(0) && sep(1)) {
        // \\server\share\ (also \\?\C:\ and \\.\device\): the share is part of the root.
        std::size_t i = 2;
        while (sep(i)) ++i;
        const std::size_t server_start = i;
        while (i < path.size() && !sep(i)) ++i;
        const std::string_view server = path.substr(server_start, i - server_start);
        while (sep(i)) ++i;
        const std::size_t share_start = i;
        while (i < path.size() && !sep(i)) ++i;
        const std::string_view share = path.substr(share_start, i - share_start);
        // The server is empty only when the path is nothing but separators, such as "///"; all of
        // them are taken and the root becomes a single "\".
        if (server.empty()) {
            root.text = "\\";
            root.length = server_start;
        } else {
            root.text = "\\\\" + std::string(server) + "\\";
            if (!share.empty()) root.text += std::string(share) + "\\";
            // One separator after the share belongs to the root; further ones stay in the rest,
            // where they count as empty parts. The text ends in a separator even when the input
            // did not.
            root.length = sep(i) ? i + 1 : i;
        }
        root.absolute = true;
        return root;
    }
    // "C:\x" is absolute, but "C:x" is relative to the current folder of drive C. Its root is just
    // "C:", with absolute left false, so a leading ".." after it is kept.
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
        root.text = std::string(path.substr(0, 2));
        root.length = 2;
        if (sep(2)) {
            root.text += '\\';
            root.absolute = true;
            root.length = 3;
        }
        return root;
    }
    if (sep(0)) {
        root.text = "\\";
        root.absolute = true;
        root.length = 1;
    }
    return root;
}

std::vector<std::string_view> raw_parts(std::string_view rest, PathStyle style) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the final part is stored too. Runs of
    // separators give empty pieces, which are skipped: "a//b/" yields "a" and "b".
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || is_separator(rest[i], style)) {
            if (i > start) parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string join_normal(const Root& root, const std::vector<std::string_view>& parts, bool trailing,
                        PathStyle style) {
    const char separator = path_separator(style);
    std::string out = root.text;
    // No separator goes between the root and the first part. An absolute root already ends in one,
    // and after "C:" it would turn the relative "C:x" into the absolute "C:\x".
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    if (parts.empty()) {
        // "" and "a/.." are the current folder; "C:" alone is drive C's current folder.
        if (root.text.empty()) return trailing ? std::string(".") + separator : ".";
        if (!root.absolute) out += '.';
        return out;
    }
    if (trailing) out += separator;
    return out;
}

// The root and the path's parts after it, trailing separators left out.
std::pair<Root, std::string_view> trimmed(std::string_view path, PathStyle style) {
    Root root = split_root(path, style);
    std::string_view rest = path.substr(root.length);
    while (!rest.empty() && is_separator(rest.back(), style)) rest.remove_suffix(1);
    return {std::move(root), rest};
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The count must match the rows. With fewer rows the array would be filled up with empty names
// paired with the enum's first value, so "" would parse as AppData and show up among the names.
constexpr std::array<std::pair<std::string_view, BaseDirectory>, 21> BASE_DIRECTORIES = {{
    {"appData", BaseDirectory::AppData},
    {"appConfig", BaseDirectory::AppConfig},
    {"appCache", BaseDirectory::AppCache},
    {"appLocalData", BaseDirectory::AppLocalData},
    {"appLog", BaseDirectory::AppLog},
    {"home", BaseDirectory::Home},
    {"downloads", BaseDirectory::Downloads},
    {"documents", BaseDirectory::Documents},
    {"desktop", BaseDirectory::Desktop},
    {"pictures", BaseDirectory::Pictures},
    {"music", BaseDirectory::Music},
    {"videos", BaseDirectory::Videos},
    {"public", BaseDirectory::Public},
    {"templates", BaseDirectory::Templates},
    {"fonts", BaseDirectory::Fonts},
    {"temp", BaseDirectory::Temp},
    {"cache", BaseDirectory::Cache},
    {"config", BaseDirectory::Config},
    {"data", BaseDirectory::Data},
    {"localData", BaseDirectory::LocalData},
    {"runtime", BaseDirectory::Runtime},
}};

}  // namespace

PathStyle native_path_style() {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

char path_separator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

std::string normalize_path(std::string_view path, PathStyle style) {
    const Root root = split_root(path, style);
    const std::string_view rest = path.substr(root.length);
    std::vector<std::string_view> parts;
    for (std::string_view part : raw_parts(rest, style)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." that was kept cannot be cancelled by the next one. "a/../../c" drops a, keeps
            // the second ".." and gives "../c"; "/a/../../c" has nothing left to take back at the
            // root and gives "/c".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!root.absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    // Taken from the text as written, not from the parts: "a/./" keeps its separator and gives
    // "a/", while "a/." gives "a".
    const bool trailing = !rest.empty() && is_separator(rest.back(), style);
    return join_normal(root, parts, trailing, style);
}

std::string join_paths(const std::vector<std::string>& parts, PathStyle style) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        // A later part that begins with a separator does not start over: in POSIX style "/a" and
        // "/b" join to "/a/b", where resolve_paths would give "/b".
        if (!joined.empty()) joined += path_separator(style);
        joined += part;
    }
    if (joined.empty()) return ".";
    return normalize_path(joined, style);
}

std::string path_dirname(std::string_view path, PathStyle style) {
    auto [root, rest] = trimmed(path, style);
    // The root as written: dirname does not normalise.
    const std::string_view written_root = path.substr(0, root.length);
    // For "/a//b/" the rest is "a//b": the first loop steps back over "b", the second over both
    // separators, and the result is "/a".
    std::size_t end = rest.size();
    while (end > 0 && !is_separator(rest[end - 1], style)) --end;
    // No folder part is left, so the root alone answers: "/b" gives "/", "C:b" gives "C:" in
    // Windows style, and a bare "b" gives ".".
    if (end == 0) return written_root.empty() ? "." : std::string(written_root);
    while (end > 0 && is_separator(rest[end - 1], style)) --end;
    return std::string(written_root) + std::string(rest.substr(0, end));
}

std::string path_basename(std::string_view path, PathStyle style) {
    auto [root, rest] = trimmed(path, style);
    std::size_t start = rest.size();
    while (start > 0 && !is_separator(rest[start - 1], style)) --start;
    return std::string(rest.substr(start));
}

std::string path_extname(std::string_view path, PathStyle style) {
    const std::string base = path_basename(path, style);
    const std::size_t dot = base.rfind('.');
    // The base ".." needs its own test because its last dot is at position 1, not 0. "a.tar.gz"
    // gives ".gz", and "name." gives ".".
    if (dot == std::string::npos || dot == 0 || base == "..") return "";
    return base.substr(dot);
}

bool path_is_absolute(std::string_view path, PathStyle style) { return split_root(path, style).absolute; }

std::string resolve_paths(const std::vector<std::string>& parts, std::string_view working_folder, PathStyle style) {
    std::string combined;
    bool absolute = false;
    // Each part is put in front of what has been gathered so far. For "/a", "/c", "d" the text
    // grows from "d" to "/c/d" and the loop stops there, so "/a" is never read.
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty()) continue;
        combined = combined.empty() ? *it : *it + path_separator(style) + combined;
        absolute = path_is_absolute(*it, style);
    }
    if (!absolute) {
        combined = combined.empty() ? std::string(working_folder)
                                    : std::string(working_folder) + path_separator(style) + combined;
    }
    std::string out = normalize_path(combined, style);
    // The root is found again in the normalised text, where its length marks how far trimming may
    // go: "/a/" becomes "/a", but "/" and "C:\" keep their separator.
    const Root root = split_root(out, style);
    while (out.size() > root.text.size() && is_separator(out.back(), style)) out.pop_back();
    return out;
}

Result<std::string> path_under(std::string_view base, std::string_view relative, PathStyle style) {
    const Root root = split_root(relative, style);
    if (!root.text.empty()) return make_error("the path must be relative to the folder");
    const std::string normal = normalize_path(relative, style);
    // Tested after normalising, so "a/../b" passes as "b" while "a/../../b" has become "../b" and
    // is refused. Looking for the separator as well lets a name such as "..b" through.
    if (normal == ".." || normal.starts_with(std::string("..") + path_separator(style))) {
        return make_error("the path leaves the folder");
    }
    // The base should be absolute: the working folder given here is empty, and a relative base
    // would be put after a bare separator and so read from the root.
    return resolve_paths({std::string(base), normal}, "", style);
}

bool path_is_within(std::string_view path, std::string_view folder, PathStyle style) {
    const auto same = [&](char a, char b) {
        return style == PathStyle::Windows ? lower_ascii(a) == lower_ascii(b) : a == b;
    };
    // Must precede std::equal, which takes no end for the path and would read beyond a shorter
    // one.
    if (path.size() < folder.size()) return false;
    if (!std::equal(folder.begin(), folder.end(), path.begin(), same)) return false;
    // From here on the path is longer than the folder, so the character at folder.size() exists. A
    // folder such as "/" already ends at a boundary, which is why its own last character is tested
    // as well.
    if (path.size() == folder.size()) return true;
    // "/data/app" holds "/data/app/x", not "/data/apple".
    return (!folder.empty() && is_separator(folder.back(), style)) || is_separator(path[folder.size()], style);
}

// Names match exactly, case included; an unknown one gives nullopt.
std::optional<BaseDirectory> parse_base_directory(std::string_view name) {
    for (const auto& [text, directory] : BASE_DIRECTORIES) {
        if (text == name) return directory;
    }
    return std::nullopt;
}

// The views point at string literals in the table and stay valid for the whole run.
std::vector<std::string_view> base_directory_names() {
    std::vector<std::string_view> names;
    for (const auto& [text, directory] : BASE_DIRECTORIES) names.push_back(text);
    return names;
}

bool is_application_folder(BaseDirectory directory) {
    switch (directory) {
    case BaseDirectory::AppData:
    case BaseDirectory::AppConfig:
    case BaseDirectory::AppCache:
    case BaseDirectory::AppLocalData:
    case BaseDirectory::AppLog:
        return true;
    // A folder added to the enum counts as outside the application until it is listed above.
    default:
        return false;
    }
}

}  // namespace orvanta::toolkit::ops
