#include "navigation/deep_links.h"

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "fakes/fake_toolkit.h"
#include "navigation/navigation_policy.h"

namespace orvanta {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using fakes::parse_url;
using fakes::RecordingDiagnostics;

TEST(DeepLinkRoute, IsHostPathAndQuery) {
    struct Case {
        const char* deep_link;
        const char* route;
    };
    const Case cases[] = {
        {"orvanta://projeler/42?tab=notes", "/projeler/42?tab=notes"},
        {"orvanta://projeler", "/projeler"},
        {"orvanta://projeler/", "/projeler/"},
        {"orvanta:projeler/42", "projeler/42"},
        {"orvanta:/projeler/42", "/projeler/42"},
        {"orvanta:///projeler/42", "/projeler/42"},
        {"orvanta://projeler?", "/projeler?"},
        {"orvanta://projeler/42?", "/projeler/42?"},
        {"orvanta:?q=1", "?q=1"},
        {"orvanta:", ""},
        // The fragment never reaches the route; user information and port play no part.
        {"orvanta://projeler/42?tab=notes#section-2", "/projeler/42?tab=notes"},
        {"orvanta://projeler#x", "/projeler"},
        {"orvanta://ali:sifre@projeler:8080/42", "/projeler/42"},
        // The scheme is lower-cased by the parser; an opaque host keeps its case.
        {"ORVANTA://Projeler/42", "/Projeler/42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deep_link);
        EXPECT_EQ(route_from_deep_link(parse_url(c.deep_link)), c.route);
    }
}

TEST(NavigateToRoute, JoinsTheRouteOntoTheOrigin) {
    struct Case {
        const char* route;
        const char* target;
    };
    const Case cases[] = {
        {"/projeler/42?tab=notes", "https://app.orvanta.com/projeler/42?tab=notes"},
        {"projeler/42", "https://app.orvanta.com/projeler/42"},
        {"", "https://app.orvanta.com/"},
        {"/", "https://app.orvanta.com/"},
        {"?q=1", "https://app.orvanta.com/?q=1"},
        {"/projeler?", "https://app.orvanta.com/projeler?"},
        // Would be an authority after a scheme; here it stays a path on the application host.
        {"//evil.example", "https://app.orvanta.com//evil.example"},
        {"//evil.example:443/x", "https://app.orvanta.com//evil.example:443/x"},
        {"@evil.example", "https://app.orvanta.com/@evil.example"},
        {"\\\\evil.example", "https://app.orvanta.com///evil.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        FakeWindow window;
        RecordingDiagnostics diagnostics;
        EXPECT_TRUE(navigate_to_route(window, diagnostics, c.route).ok());
        EXPECT_EQ(window.view.navigated_hrefs(), std::vector<std::string>{c.target});
        EXPECT_TRUE(diagnostics.lines.empty());
    }
}

TEST(NavigateToRoute, PassesANavigationFailureBack) {
    FakeWindow window;
    window.view.navigate_failure = "the web view is closing";
    RecordingDiagnostics diagnostics;

    const Status status = navigate_to_route(window, diagnostics, "/projeler");

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().description, "the web view is closing");
    EXPECT_EQ(window.view.navigations.size(), 1u);
    EXPECT_TRUE(diagnostics.lines.empty());
}

// With the build-time origin every route is accepted; other origins reach the rejection.
TEST(NavigateToRoute, RejectsATargetOffTheApplicationOrigin) {
    struct Case {
        const char* origin;
        const char* route;
    };
    const Case cases[] = {
        {"http://app.orvanta.com", "projeler/42"},
        {"https://app.orvanta.com:8443", "projeler/42"},
        {"https://ali@app.orvanta.com", "/projeler"},
        {"https://:sifre@app.orvanta.com", "/projeler"},
        {"https://evil.example", "/projeler"},
        {"https://app.orvanta.com.", "/projeler"},
        {"https://app.orvanta.com:99999", "/projeler"},  // does not parse
        {"not an origin", "?q=1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        FakeWindow window;
        RecordingDiagnostics diagnostics;

        const Status status = navigate_to_route(window, diagnostics, c.route, c.origin, settings::APP_HOST);

        EXPECT_TRUE(status.ok());
        EXPECT_TRUE(window.view.navigations.empty());
        // The route as the caller passed it, not the joined path.
        EXPECT_EQ(diagnostics.lines, std::vector<std::string>{"Gecersiz gezinme hedefi: " + std::string(c.route)});
    }
}

TEST(NavigateToRoute, AcceptsTheOriginItIsGiven) {
    FakeWindow window;
    RecordingDiagnostics diagnostics;
    EXPECT_TRUE(navigate_to_route(window, diagnostics, "x", "https://staging.orvanta.com", "staging.orvanta.com").ok());
    EXPECT_EQ(window.view.navigated_hrefs(), std::vector<std::string>{"https://staging.orvanta.com/x"});
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(DeepLinkArrival, NavigatesEachLinkInOrder) {
    FakeApplication app;
    FakeWindow main_window;
    app.add_window(main_window);
    RecordingDiagnostics diagnostics;

    handle_deep_links(app, diagnostics,
                      {parse_url("orvanta://projeler/42?tab=notes#x"), parse_url("orvanta:projeler/43")});

    EXPECT_EQ(main_window.view.navigated_hrefs(),
              (std::vector<std::string>{"https://app.orvanta.com/projeler/42?tab=notes",
                                        "https://app.orvanta.com/projeler/43"}));
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(DeepLinkArrival, AFailedNavigationDoesNotStopTheNext) {
    FakeApplication app;
    FakeWindow main_window;
    main_window.view.navigate_failure = "busy";
    app.add_window(main_window);
    RecordingDiagnostics diagnostics;

    handle_deep_links(app, diagnostics, {parse_url("orvanta://a"), parse_url("orvanta://b")});

    EXPECT_EQ(main_window.view.navigated_hrefs(),
              (std::vector<std::string>{"https://app.orvanta.com/a", "https://app.orvanta.com/b"}));
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(DeepLinkArrival, WithoutMainWindowTheLinksAreDropped) {
    FakeApplication app;
    FakeWindow other("Main");  // the label is compared exactly
    app.add_window(other);
    RecordingDiagnostics diagnostics;

    handle_deep_links(app, diagnostics, {parse_url("orvanta://projeler/42")});

    EXPECT_TRUE(other.view.navigations.empty());
    EXPECT_TRUE(diagnostics.lines.empty());
    EXPECT_EQ(find_main_window(app), nullptr);
}

// ------------------------------------------------------------------- hostile deep links

// The one promise about outside input: the window goes nowhere but https on the application
// host, without port or user information, and such a target is InWindow for the policy.
void expect_only_application_targets(const FakeWindow& window) {
    for (const url::Url& target : window.view.navigations) {
        SCOPED_TRACE(target.href());
        EXPECT_EQ(target.scheme(), "https");
        EXPECT_EQ(target.host_kind(), url::HostKind::Domain);
        EXPECT_EQ(target.host_text(), settings::APP_HOST);
        EXPECT_FALSE(target.port_number().has_value());
        EXPECT_TRUE(target.username().empty());
        EXPECT_TRUE(target.password().empty());
        EXPECT_TRUE(target.href().starts_with(std::string(settings::APP_ORIGIN) + "/"));
        EXPECT_EQ(classify_destination(target), DestinationClass::InWindow);
        // The text the engine is given parses back to the same place.
        const Result<url::Url> reparsed = url::parse(target.href());
        ASSERT_TRUE(reparsed.ok());
        EXPECT_EQ(reparsed->host_text(), settings::APP_HOST);
        EXPECT_EQ(reparsed->href(), target.href());
    }
}

// Runs one arrival with a link that parsed; a parsed link always leads to exactly one
// navigation, because with the build-time origin no route is rejected.
void arrive(const url::Url& deep_link) {
    FakeApplication app;
    FakeWindow main_window;
    app.add_window(main_window);
    RecordingDiagnostics diagnostics;

    handle_deep_links(app, diagnostics, {deep_link});

    EXPECT_EQ(main_window.view.navigations.size(), 1u);
    EXPECT_TRUE(diagnostics.lines.empty());
    expect_only_application_targets(main_window);
}

TEST(HostileDeepLinks, NeverLeaveTheApplicationHost) {
    const std::string long_host(70000, 'a');
    const std::string long_path(70000, '/');
    const std::string inputs[] = {
        "orvanta://evil.example",
        "orvanta://evil.example/",
        "orvanta:////evil.example",
        "orvanta:////evil.example/path",
        "orvanta://@evil.example",
        "orvanta://user:pass@evil.example/x",
        "orvanta://evil.example:80",
        "orvanta://evil.example:443/x",
        "orvanta:\\\\evil.example",
        "orvanta:/\\evil.example",
        "orvanta:\\/evil.example",
        "orvanta://x/\\evil.example",
        "orvanta://x/..%2f..%2fevil.example",
        "orvanta://x/%2f%2fevil.example",
        "orvanta://x/%5c%5cevil.example",
        "orvanta://%2f%2fevil.example",
        "orvanta://x/../../../evil.example",
        "orvanta://../evil.example",
        "orvanta:https://evil.example",
        "orvanta:https:evil.example",
        "orvanta://https://evil.example",
        "orvanta:javascript:alert(1)",
        "orvanta:?//evil.example",
        "orvanta://projeler/42?next=https://evil.example",
        "orvanta://projeler/42?@evil.example",
        "orvanta://projeler/42#https://evil.example",
        "orvanta://",
        "orvanta:///",
        "orvanta:",
        "orvanta://?x",
        "orvanta://#x",
        "orvanta://pro\tje\nler/42",
        "orvanta://projeler/\t/evil.example",
        "\t\n orvanta://projeler/42 \t",
        "orvanta://ev\xC4\xB1l.example/",
        "orvanta://\xE2\x80\xAE" "elpmaxe.live/",
        "orvanta://xn--evil-9za.example/",
        "orvanta://[::1]/x",
        "orvanta://127.0.0.1:8080/x",
        "orvanta://0x7f.1/x",
        "orvanta://app.orvanta.com.evil.example/",
        "orvanta://app.orvanta.com@evil.example/",
        "orvanta://%40evil.example/",
        "orvanta://x/%00%0d%0a",
        "orvanta:%2f%2fevil.example",
        "orvanta://" + long_host + "/x",
        "orvanta://x" + long_path + "evil.example",
        "orvanta:" + long_path + "evil.example?" + long_host,
    };
    std::size_t parsed_count = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size() > 200 ? input.substr(0, 200) + "..." : input);
        const Result<url::Url> deep_link = url::parse(input);
        if (!deep_link) {
            continue;  // never a deep link: the service hands over parsed URLs only
        }
        ++parsed_count;
        arrive(*deep_link);
    }
    // Guards against the table proving nothing because nothing in it parsed.
    EXPECT_GT(parsed_count, std::size(inputs) / 2);
}

TEST(HostileDeepLinks, LandWhereTheRouteSays) {
    struct Case {
        const char* deep_link;
        const char* target;
    };
    const Case cases[] = {
        {"orvanta://evil.example", "https://app.orvanta.com/evil.example"},
        {"orvanta:////evil.example", "https://app.orvanta.com//evil.example"},
        {"orvanta://@evil.example", "https://app.orvanta.com/evil.example"},
        {"orvanta://evil.example:80", "https://app.orvanta.com/evil.example"},
        {"orvanta:https://evil.example", "https://app.orvanta.com/https://evil.example"},
        {"orvanta://x/..%2f..%2fevil.example", "https://app.orvanta.com/x/..%2f..%2fevil.example"},
        {"orvanta://projeler/42?next=https://evil.example", "https://app.orvanta.com/projeler/42?next=https://evil.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deep_link);
        FakeApplication app;
        FakeWindow main_window;
        app.add_window(main_window);
        RecordingDiagnostics diagnostics;
        handle_deep_links(app, diagnostics, {parse_url(c.deep_link)});
        EXPECT_EQ(main_window.view.navigated_hrefs(), std::vector<std::string>{c.target});
    }
}

// Deep links assembled from pieces that have broken URL handling elsewhere. Deterministic: a
// failure names its seed and index and reproduces.
TEST(HostileDeepLinks, GeneratedLinksNeverLeaveTheApplicationHost) {
    const std::vector<std::string> pieces = {
        "/", "//", "///", "\\", "\\\\", "@", ":", "::", "?", "#", "&", "=", ".", "..", "%", "%2f", "%2F",
        "%5c", "%40", "%3a", "%00", "%25", "%zz", "\t", "\n", "\r", " ", "[", "]", "[::1]", "127.0.0.1",
        "0x7f", ":443", ":80", ":8443", ":99999", "evil.example", "app.orvanta.com", "app.orvanta.com.",
        "https:", "http:", "https://", "javascript:", "file:", "orvanta:", "user:pass@", "projeler", "42",
        "x", "\xC4\xB1", "\xE2\x80\xAE", "\xEF\xBC\x8F", "\xF0\x9F\x98\x80", "xn--", "-", "_", "~", "'", "\"",
        "<", ">", "^", "|", "{", "}", "`",
    };
    const std::vector<std::string> starts = {"orvanta:", "orvanta:/", "orvanta://", "orvanta:///", "ORVANTA://",
                                             "orvanta:\\\\", " orvanta://"};
    constexpr unsigned SEED = 20240611;
    std::mt19937 random(SEED);
    std::uniform_int_distribution<std::size_t> pick_start(0, starts.size() - 1);
    std::uniform_int_distribution<std::size_t> pick_piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);

    constexpr int LINKS = 4000;
    int parsed_count = 0;
    for (int i = 0; i < LINKS; ++i) {
        std::string input = starts[pick_start(random)];
        for (int n = length(random); n > 0; --n) {
            input += pieces[pick_piece(random)];
        }
        const Result<url::Url> deep_link = url::parse(input);
        if (!deep_link) {
            continue;
        }
        ++parsed_count;
        SCOPED_TRACE("seed " + std::to_string(SEED) + " link " + std::to_string(i) + ": " + input);
        arrive(*deep_link);
        if (::testing::Test::HasFailure()) {
            return;  // one reproducible counter-example is enough
        }
    }
    EXPECT_GT(parsed_count, LINKS / 2);
}

}  // namespace
}  // namespace orvanta
