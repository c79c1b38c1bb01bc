#include "navigation/navigation_policy.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_toolkit.h"

namespace orvanta {
namespace {

using fakes::parse_url;
using fakes::RecordingDiagnostics;
using fakes::RecordingOpener;

const char* name_of(DestinationClass verdict) {
    switch (verdict) {
        case DestinationClass::InWindow: return "InWindow";
        case DestinationClass::SystemBrowser: return "SystemBrowser";
        case DestinationClass::Refused: return "Refused";
    }
    return "?";
}

struct DestinationCase {
    const char* address;  // as the page wrote it, before parsing
    DestinationClass expected;
};

// The default build-time hosts are app.orvanta.com, orvanta.com, orvanta.supabase.co,
// www.youtube-nocookie.com and player.vimeo.com.
constexpr DestinationCase DESTINATIONS[] = {
    // The engine's own documents, whatever follows the scheme.
    {"about:blank", DestinationClass::InWindow},
    {"about:srcdoc", DestinationClass::InWindow},
    {"blob:https://app.orvanta.com/7d1f0c2e-4a51-4a0b-9d0e-3f5b2a6c8e11", DestinationClass::InWindow},
    {"blob:https://evil.example/7d1f0c2e", DestinationClass::InWindow},
    {"data:text/html,<p>hello</p>", DestinationClass::InWindow},
    // The five internal hosts under https.
    {"https://app.orvanta.com/projeler", DestinationClass::InWindow},
    {"https://app.orvanta.com/projeler/42?tab=notes#top", DestinationClass::InWindow},
    {"https://orvanta.com/", DestinationClass::InWindow},
    {"https://orvanta.supabase.co/rest/v1/projects?select=*", DestinationClass::InWindow},
    {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", DestinationClass::InWindow},
    {"https://player.vimeo.com/video/76979871", DestinationClass::InWindow},
    // What the parser normalises before the test sees it.
    {"https://APP.Orvanta.COM/projeler", DestinationClass::InWindow},
    {"HTTPS://app.orvanta.com/", DestinationClass::InWindow},
    {"https://app.orvanta.com:443/projeler", DestinationClass::InWindow},
    // Only the user name is examined, not the password.
    {"https://:secret@app.orvanta.com/", DestinationClass::InWindow},
    // Close to internal, but not.
    {"https://app.orvanta.com./projeler", DestinationClass::SystemBrowser},
    {"https://app.orvanta.com:8443/", DestinationClass::SystemBrowser},
    {"https://app.orvanta.com:80/", DestinationClass::SystemBrowser},
    {"https://user@app.orvanta.com/", DestinationClass::SystemBrowser},
    {"https://user:secret@app.orvanta.com/", DestinationClass::SystemBrowser},
    {"https://sub.app.orvanta.com/", DestinationClass::SystemBrowser},
    {"https://www.orvanta.com/", DestinationClass::SystemBrowser},
    {"https://supabase.co/", DestinationClass::SystemBrowser},
    {"https://other.supabase.co/", DestinationClass::SystemBrowser},
    {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", DestinationClass::SystemBrowser},
    {"https://vimeo.com/76979871", DestinationClass::SystemBrowser},
    {"https://app.orvanta.com.evil.example/", DestinationClass::SystemBrowser},
    {"https://evil.example/https://app.orvanta.com/", DestinationClass::SystemBrowser},
    {"https://127.0.0.1/", DestinationClass::SystemBrowser},
    {"https://[::1]/", DestinationClass::SystemBrowser},
    {"https://m\xC3\xBCnchen.example/", DestinationClass::SystemBrowser},
    // http is never internal, not even on the application host.
    {"http://app.orvanta.com/projeler", DestinationClass::SystemBrowser},
    {"http://app.orvanta.com:443/", DestinationClass::SystemBrowser},
    {"http://example.com/", DestinationClass::SystemBrowser},
    // The operating system's handlers.
    {"mailto:destek@orvanta.com?subject=Merhaba", DestinationClass::SystemBrowser},
    {"MAILTO:destek@orvanta.com", DestinationClass::SystemBrowser},
    {"tel:+905551112233", DestinationClass::SystemBrowser},
    {"whatsapp://send?phone=905551112233", DestinationClass::SystemBrowser},
    // Everything else.
    {"javascript:alert(document.cookie)", DestinationClass::Refused},
    {"file:///etc/passwd", DestinationClass::Refused},
    {"ftp://ftp.example.com/file.zip", DestinationClass::Refused},
    {"orvanta://projeler/42", DestinationClass::Refused},
    {"wss://app.orvanta.com/socket", DestinationClass::Refused},
    {"view-source:https://app.orvanta.com/", DestinationClass::Refused},
    {"httpsx://app.orvanta.com/", DestinationClass::Refused},
    {"https-proxy:app.orvanta.com", DestinationClass::Refused},
    {"sms:+905551112233", DestinationClass::Refused},
};

TEST(NavigationPolicy, ClassifiesEveryRowOfTheDecisionTable) {
    for (const DestinationCase& row : DESTINATIONS) {
        SCOPED_TRACE(row.address);
        const url::Url destination = parse_url(row.address);
        EXPECT_STREQ(name_of(classify_destination(destination)), name_of(row.expected));
        EXPECT_EQ(is_internal_destination(destination), row.expected == DestinationClass::InWindow);
    }
}

// The hook's effect follows the verdict: load, hand off once, or refuse naming the scheme.
TEST(NavigationPolicy, HookActsOnTheVerdictExactlyOnce) {
    for (const DestinationCase& row : DESTINATIONS) {
        SCOPED_TRACE(row.address);
        const url::Url destination = parse_url(row.address);
        RecordingOpener opener;
        RecordingDiagnostics diagnostics;

        const bool load = handle_navigation(opener, diagnostics, destination);

        switch (row.expected) {
            case DestinationClass::InWindow:
                EXPECT_TRUE(load);
                EXPECT_TRUE(opener.opened.empty());
                EXPECT_TRUE(diagnostics.lines.empty());
                break;
            case DestinationClass::SystemBrowser:
                EXPECT_FALSE(load);
                EXPECT_EQ(opener.opened, std::vector<std::string>{destination.href()});
                EXPECT_TRUE(diagnostics.lines.empty());
                break;
            case DestinationClass::Refused:
                EXPECT_FALSE(load);
                EXPECT_TRUE(opener.opened.empty());
                EXPECT_EQ(diagnostics.lines,
                          std::vector<std::string>{"Desteklenmeyen adres acilmadi: " + destination.scheme()});
                break;
        }
        EXPECT_TRUE(opener.revealed.empty());
    }
}

TEST(NavigationPolicy, RefusalNamesTheSchemeAlone) {
    struct Case {
        const char* address;
        const char* line;
    };
    const Case cases[] = {
        {"javascript:alert(1)", "Desteklenmeyen adres acilmadi: javascript"},
        {"file:///C:/Users/x/secret.txt", "Desteklenmeyen adres acilmadi: file"},
        {"FTP://ftp.example.com/", "Desteklenmeyen adres acilmadi: ftp"},
        {"my-app+v2.x:whatever", "Desteklenmeyen adres acilmadi: my-app+v2.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RecordingOpener opener;
        RecordingDiagnostics diagnostics;
        EXPECT_FALSE(handle_navigation(opener, diagnostics, parse_url(c.address)));
        EXPECT_EQ(diagnostics.lines, std::vector<std::string>{c.line});
    }
}

TEST(NavigationPolicy, FailedHandOffWritesOneLineAndKeepsTheWindow) {
    RecordingOpener opener;
    opener.open_failure = "no handler for https";
    RecordingDiagnostics diagnostics;

    EXPECT_FALSE(handle_navigation(opener, diagnostics, parse_url("https://evil.example/page")));

    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://evil.example/page"});
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Harici baglanti sistem tarayicisinda acilamadi: no handler for https"});
}

TEST(NavigationPolicy, OpenInSystemBrowserPassesTheTextUnchangedAndWritesNothing) {
    RecordingOpener opener;
    // Not a URL the parser would produce: the text must still arrive as it is.
    const std::string_view address = "https://App.Example/ a b?c=\"d\"#e";
    EXPECT_TRUE(open_in_system_browser(opener, address).ok());
    EXPECT_EQ(opener.opened, std::vector<std::string>{std::string(address)});

    opener.open_failure = "gio: failed";
    const Status failed = open_in_system_browser(opener, "mailto:x@y.z");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().description, "gio: failed");
}

TEST(NavigationPolicy, ExternalTargetIsAByteExactPrefixTest) {
    struct Case {
        std::string_view address;
        bool external;
    };
    const Case cases[] = {
        {"https:", true},
        {"https://example.com/", true},
        {"http:", true},
        {"http://example.com/", true},
        {"mailto:", true},
        {"tel:1", true},
        {"whatsapp:", true},
        {"", false},
        {"https", false},
        {"http", false},
        {"mailto", false},
        {"whatsapp", false},
        {"HTTPS://example.com/", false},
        {"Mailto:x@y.z", false},
        {" https://example.com/", false},
        {"httpx://example.com/", false},
        {"ftp://example.com/", false},
        {"sms:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address));
        EXPECT_EQ(is_external_target(c.address), c.external);
    }
}

// What the engine reports about a navigation: which frame, whether the user started it, and
// whether our parser could read the address at all.
TEST(NavigationHook, FramesOnTheirOwnNeverReachTheSystem) {
    struct Case {
        const char* what;
        std::optional<std::string> address;  // absent: our parser could not read it
        std::string engine_scheme;
        bool main_frame;
        bool user_started;
        bool loads;
        std::vector<std::string> opened;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // A frame's first load, its own script or a redirect: outside addresses stop silently.
        {"frame loads outside https", "https://outside.test/frame", "https", false, false, false, {}, {}},
        {"frame script to tel", "tel:+905551112233", "tel", false, false, false, {}, {}},
        {"frame script to mailto", "mailto:a@b.c", "mailto", false, false, false, {}, {}},
        {"frame to http on the app host", "http://app.orvanta.com/x", "http", false, false, false, {}, {}},
        {"frame to ftp", "ftp://files.example/a", "ftp", false, false, false, {}, {}},
        {"frame with an unreadable address", std::nullopt, "https", false, false, false, {}, {}},
        // Frames may still show what the window may show.
        {"frame loads a video player", "https://player.vimeo.com/video/1", "https", false, false, true, {}, {}},
        {"frame loads the application", "https://app.orvanta.com/frame", "https", false, false, true, {}, {}},
        {"frame loads about:blank", "about:blank", "about", false, false, true, {}, {}},
        // A link the user clicked inside a frame takes the full policy.
        {"clicked link in a frame", "https://outside.test/clicked", "https", false, true, false,
         {"https://outside.test/clicked"}, {}},
        {"clicked mailto in a frame", "mailto:a@b.c", "mailto", false, true, false, {"mailto:a@b.c"}, {}},
        {"clicked ftp in a frame", "ftp://files.example/a", "ftp", false, true, false, {},
         {"Desteklenmeyen adres acilmadi: ftp"}},
        {"clicked application link in a frame", "https://app.orvanta.com/x", "https", false, true, true, {}, {}},
        // The main frame: the full policy whoever started it.
        {"main frame script to outside", "https://outside.test/", "https", true, false, false,
         {"https://outside.test/"}, {}},
        {"main frame script to tel", "tel:1", "tel", true, false, false, {"tel:1"}, {}},
        {"main frame to the application", "https://app.orvanta.com/x", "https", true, false, true, {}, {}},
        // An address our parser cannot read is refused with the scheme the engine gave.
        {"main frame, unreadable https", std::nullopt, "https", true, false, false, {},
         {"Desteklenmeyen adres acilmadi: https"}},
        {"clicked in a frame, unreadable", std::nullopt, "foo", false, true, false, {},
         {"Desteklenmeyen adres acilmadi: foo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOpener opener;
        RecordingDiagnostics diagnostics;
        toolkit::NavigationRequest request;
        if (c.address) request.destination = parse_url(*c.address);
        request.engine_scheme = c.engine_scheme;
        request.main_frame = c.main_frame;
        request.user_started = c.user_started;

        EXPECT_EQ(handle_navigation(opener, diagnostics, request), c.loads);
        EXPECT_EQ(opener.opened, c.opened);
        EXPECT_EQ(diagnostics.lines, c.lines);
    }
}

}  // namespace
}  // namespace orvanta
