// The pure path operations with each platform's rules: one table per operation, POSIX and
// Windows forms side by side, and the containment checks pages' file reads depend on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/ops/paths.h"

namespace orvanta::toolkit::ops {
namespace {

// Each call passes its style by hand, so both platforms' rules are exercised wherever the tests
// run.
constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

// One table row. The absolute-path test reuses it with an empty expected string and pairs it with
// a bool that holds the answer.
struct Case {
    PathStyle style;
    const char* input;
    const char* expected;
};

std::string style_name(PathStyle style) { return style == P ? "posix" : "windows"; }

// A ".." removes the part before it but cannot climb past a root: "/../../a" gives "/a", and a UNC
// root keeps both server and share. A relative path has no such floor, so in "../a/../../b" the
// first inner ".." cancels "a" and the second is kept, giving "../../b". A trailing separator
// survives, which is why "a/../" becomes "./" while "a/.." becomes ".". "C:" without a separator
// is relative to that drive, so its ".." is kept too.
TEST(PathOps, Normalize) {
    const Case cases[] = {
        {P, "", "."},
        {P, ".", "."},
        {P, "./", "./"},
        {P, "a/..", "."},
        {P, "a/../", "./"},
        {P, "/a/b/../c", "/a/c"},
        {P, "/../../a", "/a"},
        {P, "../a/../../b", "../../b"},
        {P, "a//b///c", "a/b/c"},
        {P, "/a/b/", "/a/b/"},
        {P, "//a", "/a"},
        {P, "a\\b", "a\\b"},  // a backslash is an ordinary character here
        {W, "", "."},
        {W, "C:\\a\\..\\..\\b", "C:\\b"},
        {W, "c:/a/./b/", "c:\\a\\b\\"},
        {W, "C:", "C:."},
        {W, "C:a\\..\\..", "C:.."},
        {W, "C:\\", "C:\\"},
        {W, "\\a\\..\\..\\b", "\\b"},
        {W, "/a//b", "\\a\\b"},
        {W, "\\\\server\\share\\a\\..\\..", "\\\\server\\share\\"},
        {W, "//server/share/x/./y", "\\\\server\\share\\x\\y"},
        {W, "\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\b"},
        {W, "a\\..\\..\\b", "..\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_path(c.input, c.style), c.expected) << style_name(c.style) << " \"" << c.input << "\"";
    }
}

// Trailing separators are ignored before splitting, so "/a/b/" has the basename "b", and a root is
// its own dirname with an empty basename. The extension starts at the last dot, unless that dot
// opens the name (".bashrc") or the name is "..". The dirname is cut from the input without
// normalizing: "c:/dir/sub/f" keeps its forward slashes.
TEST(PathOps, DirnameBasenameExtname) {
    struct Parts {
        PathStyle style;
        const char* input;
        const char* dirname;
        const char* basename;
        const char* extname;
    };
    const Parts cases[] = {
        {P, "", ".", "", ""},
        {P, "/", "/", "", ""},
        {P, "/a", "/", "a", ""},
        {P, "/a/b/", "/a", "b", ""},
        {P, "a", ".", "a", ""},
        {P, "a//b.txt", "a", "b.txt", ".txt"},
        {P, "/x/archive.tar.gz", "/x", "archive.tar.gz", ".gz"},
        {P, "/x/.bashrc", "/x", ".bashrc", ""},
        {P, "/x/name.", "/x", "name.", "."},
        {P, "/x/..", "/x", "..", ""},
        {W, "C:\\", "C:\\", "", ""},
        {W, "C:\\a", "C:\\", "a", ""},
        {W, "C:a.txt", "C:", "a.txt", ".txt"},
        {W, "C:", "C:", "", ""},
        {W, "C:\\dir\\file.PNG\\", "C:\\dir", "file.PNG", ".PNG"},
        {W, "c:/dir/sub/f", "c:/dir/sub", "f", ""},
        {W, "\\\\server\\share\\", "\\\\server\\share\\", "", ""},
        {W, "\\\\server\\share\\a.b", "\\\\server\\share\\", "a.b", ".b"},
        {W, "a\\b", "a", "b", ""},
    };
    for (const Parts& c : cases) {
        // Three expectations share a row, so the trace names the row for whichever of them fails.
        SCOPED_TRACE(style_name(c.style) + " \"" + c.input + "\"");
        EXPECT_EQ(path_dirname(c.input, c.style), c.dirname);
        EXPECT_EQ(path_basename(c.input, c.style), c.basename);
        EXPECT_EQ(path_extname(c.input, c.style), c.extname);
    }
}

// On Windows a leading separator is enough even without a drive, while "C:a" has a drive but no
// root and counts as relative. POSIX gives a drive letter no meaning.
TEST(PathOps, IsAbsolute) {
    const std::pair<Case, bool> cases[] = {
        {{P, "/a", ""}, true},      {{P, "a", ""}, false},        {{P, "", ""}, false},
        {{P, "C:\\a", ""}, false},  {{W, "C:\\a", ""}, true},     {{W, "C:/a", ""}, true},
        {{W, "C:a", ""}, false},    {{W, "\\a", ""}, true},       {{W, "//server/share", ""}, true},
        {{W, "a\\b", ""}, false},   {{W, "", ""}, false},
    };
    for (const auto& [c, absolute] : cases) {
        EXPECT_EQ(path_is_absolute(c.input, c.style), absolute) << style_name(c.style) << " \"" << c.input << "\"";
    }
}

TEST(PathOps, JoinAndResolve) {
    // Empty pieces are skipped and the rest is joined, then normalized: "a/b/../c" becomes "a/c".
    EXPECT_EQ(join_paths({"a", "", "b/", "../c"}, P), "a/c");
    EXPECT_EQ(join_paths({"", ""}, P), ".");
    // A later piece with a leading slash does not restart the path here, unlike in resolve_paths.
    EXPECT_EQ(join_paths({"/a", "/b"}, P), "/a/b");
    EXPECT_EQ(join_paths({"C:\\a", "b/c", ".."}, W), "C:\\a\\b");
    // The two leading backslashes must survive the join, or the result would no longer be a UNC
    // path.
    EXPECT_EQ(join_paths({"\\\\server", "share", "x"}, W), "\\\\server\\share\\x");

    // The last absolute piece wins: "/b" discards both "a" and the base "/work". The trailing
    // slash of "c/" is dropped, which normalize_path would have kept.
    EXPECT_EQ(resolve_paths({"a", "/b", "c/"}, "/work", P), "/b/c");
    EXPECT_EQ(resolve_paths({"a", "..", "b"}, "/work/", P), "/work/b");
    EXPECT_EQ(resolve_paths({}, "/work", P), "/work");
    // A root keeps its separator, since dropping it would leave an empty path.
    EXPECT_EQ(resolve_paths({"/"}, "/work", P), "/");
    EXPECT_EQ(resolve_paths({"x", "D:\\y\\", "z"}, "C:\\work", W), "D:\\y\\z");
    EXPECT_EQ(resolve_paths({"x"}, "C:\\work", W), "C:\\work\\x");
}

// What counts is where the joined path ends up, not whether ".." occurs: "x/../y" is accepted,
// while "x/../../y" would land in /home/u and yields no value. An empty relative path gives the
// folder itself.
TEST(PathOps, UnderAFolderStaysInside) {
    EXPECT_EQ(path_under("/home/u/.local/share/app", "icons/a.png", P).value(), "/home/u/.local/share/app/icons/a.png");
    EXPECT_EQ(path_under("/home/u/app", "x/../y", P).value(), "/home/u/app/y");
    EXPECT_EQ(path_under("/home/u/app", "", P).value(), "/home/u/app");
    EXPECT_EQ(path_under("C:\\Users\\u\\app", "a/b", W).value(), "C:\\Users\\u\\app\\a\\b");
    for (const char* escape : {"..", "../x", "x/../../y", "/etc/passwd"}) {
        EXPECT_FALSE(path_under("/home/u/app", escape, P)) << escape;
    }
    // Drive-relative "C:x" and rooted "\x" are refused as well, though neither is a full path.
    for (const char* escape : {"..\\x", "C:\\Windows", "C:x", "\\x", "\\\\server\\share\\x", "a/../../b"}) {
        EXPECT_FALSE(path_under("C:\\Users\\u\\app", escape, W)) << escape;
    }
}

TEST(PathOps, WithinAFolder) {
    EXPECT_TRUE(path_is_within("/data/app", "/data/app", P));
    EXPECT_TRUE(path_is_within("/data/app/x/y.png", "/data/app", P));
    EXPECT_TRUE(path_is_within("/x", "/", P));
    // The match must end at a separator: "/data/apple" starts with the text "/data/app" but is a
    // sibling folder.
    EXPECT_FALSE(path_is_within("/data/apple/y.png", "/data/app", P));
    EXPECT_FALSE(path_is_within("/data", "/data/app", P));
    EXPECT_FALSE(path_is_within("/DATA/app/x", "/data/app", P));
    // Letter case is ignored under Windows rules only; the POSIX line above differs just in case
    // and is outside.
    EXPECT_TRUE(path_is_within("c:\\users\\U\\App\\x", "C:\\Users\\u\\app", W));
    EXPECT_FALSE(path_is_within("C:\\Users\\u\\apple", "C:\\Users\\u\\app", W));
}

TEST(PathOps, BaseDirectoryNames) {
    // Ties the list of names to the parser, so a name added to one but not the other fails here.
    for (std::string_view name : base_directory_names()) {
        EXPECT_TRUE(parse_base_directory(name)) << name;
    }
    EXPECT_EQ(parse_base_directory("appData"), BaseDirectory::AppData);
    // Names match by exact case, and an unknown name gives no value instead of a default.
    EXPECT_FALSE(parse_base_directory("AppData"));
    EXPECT_FALSE(parse_base_directory(""));
    EXPECT_TRUE(is_application_folder(BaseDirectory::AppLog));
    EXPECT_FALSE(is_application_folder(BaseDirectory::Home));
    EXPECT_FALSE(is_application_folder(BaseDirectory::Pictures));
}

}  // namespace
}  // namespace orvanta::toolkit::ops
