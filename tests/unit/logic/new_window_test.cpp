/*
 * Runs handle_new_window against fake application objects and checks which effect a request has: a
 * script run in the main window, an address handed to the opener, or a line in the diagnostics.
 * The first two tests pin the text and quoting of the download script, because the table test
 * builds its expected script with the same download_in_place_script function and would follow a
 * change in it unnoticed. A hook test prepares fresh fakes, makes its call and then reads what
 * they recorded. The window must be added, and a failure set on a fake, before that call.
 */
#include "navigation/new_window.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/fake_toolkit.h"

namespace orvanta {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using fakes::parse_url;
using fakes::RecordingDiagnostics;

// The script is compared as a whole, so a changed quote or blank fails here. The ampersand in the
// query stays a plain character, since the text is JavaScript and not HTML.
TEST(DownloadInPlaceScript, IsOneExactLineAroundTheAddress) {
    EXPECT_EQ(download_in_place_script("https://app.orvanta.com/api/export?id=42&format=pdf"),
              "(()=>{const a=document.createElement('a');"
              "a.href=\"https://app.orvanta.com/api/export?id=42&format=pdf\";"
              "a.download='';document.body.appendChild(a);a.click();a.remove();})()");
}

// Whatever the address holds, the text between "a.href=" and the next statement is a single
// string literal equal to the address.
TEST(DownloadInPlaceScript, AddressStaysOneStringLiteral) {
    // These two parts are the fixed text on either side of the address. The cut falls right after
    // "a.href=" and right before the semicolon, so what remains between them includes the
    // literal's own quotes.
    constexpr std::string_view before = "(()=>{const a=document.createElement('a');a.href=";
    constexpr std::string_view after = ";a.download='';document.body.appendChild(a);a.click();a.remove();})()";
    // Each address would end the literal in another way. A bare quote closes it. In the second,
    // escaping the quote alone would give a\\", where the backslashes pair up and the quote closes
    // the string after all. A raw line feed may not stand inside a JavaScript string.
    const std::string addresses[] = {
        "https://app.orvanta.com/api/x?q=\";alert(\"gotcha\");//",
        "https://app.orvanta.com/api/x?q=a\\\";alert(1);//",
        "https://app.orvanta.com/api/x\n;alert(1)",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        const std::string script = download_in_place_script(address);
        // Both ends are asserted, not just expected, because the length computed for substr is
        // unsigned and would wrap if the script were shorter than the two parts.
        ASSERT_TRUE(script.starts_with(before));
        ASSERT_TRUE(script.ends_with(after));
        EXPECT_EQ(script.find('\n'), std::string::npos);
        const std::string literal = script.substr(before.size(), script.size() - before.size() - after.size());
        // The JSON parser serves as the judge here: it throws on text after the first value, so a
        // literal closed early and followed by ";alert" fails the test instead of yielding a
        // shortened address.
        const nlohmann::json parsed = nlohmann::json::parse(literal);
        ASSERT_TRUE(parsed.is_string());
        EXPECT_EQ(parsed.get<std::string>(), address);
    }
}

// An empty optional means that the effect must not happen, not that it goes unchecked. Each row of
// the table fills exactly one of the three.
struct NewWindowCase {
    // The text goes through parse_url before the hook sees it, so the expected fields hold the
    // parsed form: APP.orvanta.com:443 comes back in lower case and without the default port.
    const char* requested;
    std::optional<std::string> downloaded;  // the address in the script run in the main window
    std::optional<std::string> opened;      // handed to the system browser
    std::optional<std::string> diagnostic;
};

// The path test is a case-sensitive prefix with its final slash: "/api/" downloads, while "/api",
// "/apiv2/export" and "/API/export" go to the browser. The host must match in full, so a
// subdomain, a longer label such as "evilapp" or a trailing dot makes it another host. Refused
// addresses are reported by scheme alone, without the rest of the address.
const NewWindowCase NEW_WINDOW_CASES[] = {
    // window.open() with no address.
    {"about:blank", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: about"},
    {"javascript:alert(1)", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: javascript"},
    {"file:///tmp/report.pdf", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: file"},
    {"data:text/plain,hello", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: data"},
    // Interface file links: host and path decide, not scheme, port or user information.
    {"https://app.orvanta.com/api/files/7/download?name=rapor&format=pdf",
     "https://app.orvanta.com/api/files/7/download?name=rapor&format=pdf", std::nullopt, std::nullopt},
    {"https://app.orvanta.com/api/", "https://app.orvanta.com/api/", std::nullopt, std::nullopt},
    {"http://app.orvanta.com/api/export", "http://app.orvanta.com/api/export", std::nullopt, std::nullopt},
    {"https://app.orvanta.com:8443/api/export", "https://app.orvanta.com:8443/api/export", std::nullopt, std::nullopt},
    {"http://app.orvanta.com:8080/api/export", "http://app.orvanta.com:8080/api/export", std::nullopt, std::nullopt},
    {"https://APP.orvanta.com:443/api/export#x", "https://app.orvanta.com/api/export#x", std::nullopt, std::nullopt},
    {"https://user:pw@app.orvanta.com/api/export", "https://user:pw@app.orvanta.com/api/export", std::nullopt, std::nullopt},
    // Only the web schemes make interface files: these carry the bytes of whoever asked.
    {"ftp://app.orvanta.com/api/export", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: ftp"},
    {"data://app.orvanta.com/api/,x", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: data"},
    {"blob://app.orvanta.com/api/x", std::nullopt, std::nullopt, "Desteklenmeyen adres acilmadi: blob"},
    {"javascript://app.orvanta.com/api/%0Aalert(1)", std::nullopt, std::nullopt,
     "Desteklenmeyen adres acilmadi: javascript"},
    {"mailto://app.orvanta.com/api/x", std::nullopt, "mailto://app.orvanta.com/api/x", std::nullopt},
    // A backslash survives in a special URL's query, so the script has to escape it.
    {"https://app.orvanta.com/api/x?path=a\\b", "https://app.orvanta.com/api/x?path=a\\b", std::nullopt, std::nullopt},
    // Not interface file links.
    {"https://app.orvanta.com/API/export", std::nullopt, "https://app.orvanta.com/API/export", std::nullopt},
    {"https://app.orvanta.com/api", std::nullopt, "https://app.orvanta.com/api", std::nullopt},
    {"https://app.orvanta.com/apiv2/export", std::nullopt, "https://app.orvanta.com/apiv2/export", std::nullopt},
    {"https://app.orvanta.com/v1/api/export", std::nullopt, "https://app.orvanta.com/v1/api/export", std::nullopt},
    {"https://app.orvanta.com/projeler/42", std::nullopt, "https://app.orvanta.com/projeler/42", std::nullopt},
    {"https://app.orvanta.com./api/export", std::nullopt, "https://app.orvanta.com./api/export", std::nullopt},
    {"https://orvanta.com/api/export", std::nullopt, "https://orvanta.com/api/export", std::nullopt},
    {"https://sub.app.orvanta.com/api/export", std::nullopt, "https://sub.app.orvanta.com/api/export", std::nullopt},
    {"https://evilapp.orvanta.com/api/export", std::nullopt, "https://evilapp.orvanta.com/api/export", std::nullopt},
    {"https://evil.example/api/export", std::nullopt, "https://evil.example/api/export", std::nullopt},
    {"http://example.com/", std::nullopt, "http://example.com/", std::nullopt},
    {"mailto:destek@orvanta.com", std::nullopt, "mailto:destek@orvanta.com", std::nullopt},
    {"tel:+905551112233", std::nullopt, "tel:+905551112233", std::nullopt},
};

TEST(NewWindowHook, DownloadsOpensOrRefuses) {
    for (const NewWindowCase& c : NEW_WINDOW_CASES) {
        SCOPED_TRACE(c.requested);
        // The fakes collect what they are given, so they are built anew for each row; otherwise
        // one row's script or address would show up in the next row's comparison.
        FakeApplication app;
        FakeWindow main_window;
        // A FakeWindow built without a label acts as the main window, unlike the one labelled
        // "settings" further down.
        app.add_window(main_window);
        RecordingDiagnostics diagnostics;

        handle_new_window(app, diagnostics, parse_url(c.requested));

        if (c.downloaded) {
            // Comparing the whole list also rules out a script that runs twice. Together with the
            // checks below, a row fails if the hook does a second thing besides the expected one.
            EXPECT_EQ(main_window.view.scripts, std::vector<std::string>{download_in_place_script(*c.downloaded)});
        } else {
            EXPECT_TRUE(main_window.view.scripts.empty());
        }
        if (c.opened) {
            EXPECT_EQ(app.opener_service.opened, std::vector<std::string>{*c.opened});
        } else {
            EXPECT_TRUE(app.opener_service.opened.empty());
        }
        if (c.diagnostic) {
            EXPECT_EQ(diagnostics.lines, std::vector<std::string>{*c.diagnostic});
        } else {
            EXPECT_TRUE(diagnostics.lines.empty());
        }
        // The main window keeps its page whatever was requested.
        EXPECT_TRUE(main_window.view.navigations.empty());
    }
}

TEST(NewWindowHook, InterfaceFileLinkWithoutMainWindowDoesNothing) {
    FakeApplication app;
    // The application does have a window, just not the main one. This shows that the download
    // script is not run in whichever window happens to exist.
    FakeWindow other("settings");
    app.add_window(other);
    RecordingDiagnostics diagnostics;

    handle_new_window(app, diagnostics, parse_url("https://app.orvanta.com/api/export"));

    EXPECT_TRUE(other.view.scripts.empty());
    // A missing main window does not turn the download into a browser hand-off either, and no line
    // is written about it.
    EXPECT_TRUE(app.opener_service.opened.empty());
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(NewWindowHook, ScriptFailureIsDropped) {
    FakeApplication app;
    FakeWindow main_window;
    // The fake reports this failure when the script is run, but still records the script.
    main_window.view.script_failure = "the page is gone";
    app.add_window(main_window);
    RecordingDiagnostics diagnostics;

    handle_new_window(app, diagnostics, parse_url("https://app.orvanta.com/api/export"));

    // One recorded script proves that the download was tried, so the empty lists below mean a
    // silent failure and not a skipped request. A failed hand-off to the browser, by contrast, is
    // reported.
    EXPECT_EQ(main_window.view.scripts.size(), 1u);
    EXPECT_TRUE(app.opener_service.opened.empty());
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(NewWindowHook, FailedHandOffWritesOneLine) {
    FakeApplication app;
    FakeWindow main_window;
    app.add_window(main_window);
    app.opener_service.open_failure = "no default browser";
    RecordingDiagnostics diagnostics;

    handle_new_window(app, diagnostics, parse_url("https://evil.example/"));

    // The fake opener records the address even though it fails, so a single entry shows one
    // attempt with no retry. The opener's own reason then follows the fixed text in the
    // diagnostic.
    EXPECT_EQ(app.opener_service.opened, std::vector<std::string>{"https://evil.example/"});
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Yeni pencere sistem tarayicisinda acilamadi: no default browser"});
}

TEST(NewWindowHook, RequestsNoUserStartedFromAFrameAreDeclinedWithNothingDone) {
    struct Case {
        const char* what;
        // Left empty for an address that could not be parsed; the request then carries just the
        // scheme in engine_scheme, and the diagnostic names that instead.
        std::optional<std::string> address;
        std::string engine_scheme;
        bool user_initiated;
        bool from_main_frame;
        bool downloaded;
        std::vector<std::string> opened;
        std::vector<std::string> lines;
    };
    // Either flag alone is enough to let a request through; it is blocked when both are false.
    // That check comes before the address is sorted: ftp with both flags false gets the blocked
    // line, not the one for unsupported schemes. The unreadable address shows both outcomes,
    // blocked without a user and refused as unsupported with one.
    const Case cases[] = {
        // Not known to come from the main frame and no user started it: nothing is handed out
        // or downloaded, and one line names the address.
        {"script in a frame, interface file", "https://app.orvanta.com/api/export", "https", false, false, false, {},
         {"Kullanici istemeden acilmak istenen pencere engellendi: https://app.orvanta.com/api/export"}},
        {"script in a frame, outside page", "https://outside.test/popup", "https", false, false, false, {},
         {"Kullanici istemeden acilmak istenen pencere engellendi: https://outside.test/popup"}},
        {"script in a frame, ftp", "ftp://files.example/a", "ftp", false, false, false, {},
         {"Kullanici istemeden acilmak istenen pencere engellendi: ftp://files.example/a"}},
        {"script in a frame, unreadable", std::nullopt, "https", false, false, false, {},
         {"Kullanici istemeden acilmak istenen pencere engellendi: https"}},
        // The user's own request, or the main frame's, is handled as before.
        {"user, interface file", "https://app.orvanta.com/api/export", "https", true, false, true, {}, {}},
        {"user, outside page", "https://outside.test/popup", "https", true, false, false,
         {"https://outside.test/popup"}, {}},
        {"main frame script, outside page", "https://outside.test/popup", "https", false, true, false,
         {"https://outside.test/popup"}, {}},
        // An address our parser cannot read is refused with the scheme the engine gave.
        {"user, unreadable", std::nullopt, "https", true, false, false, {}, {"Desteklenmeyen adres acilmadi: https"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeApplication app;
        FakeWindow main_window;
        app.add_window(main_window);
        RecordingDiagnostics diagnostics;
        toolkit::NewWindowRequest request;
        if (c.address) request.requested = parse_url(*c.address);
        request.engine_scheme = c.engine_scheme;
        request.user_initiated = c.user_initiated;
        request.from_main_frame = c.from_main_frame;

        // The answer is Deny even for rows that download or open something, because the hook
        // carries out the effect itself and the engine has no window left to create.
        EXPECT_EQ(handle_new_window(app, diagnostics, request), toolkit::NewWindowResponse::Deny);
        EXPECT_EQ(main_window.view.scripts.size(), c.downloaded ? 1u : 0u);
        EXPECT_EQ(app.opener_service.opened, c.opened);
        EXPECT_EQ(diagnostics.lines, c.lines);
        EXPECT_TRUE(main_window.view.navigations.empty());
    }
}

}  // namespace
}  // namespace orvanta
