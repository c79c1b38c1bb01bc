#include "window/page_bridge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/utf16.h"
#include "fakes/fake_toolkit.h"

namespace orvanta {
namespace {

using fakes::FakeWebView;
using fakes::RecordingDiagnostics;
using fakes::RecordingOpener;

// The contract with the web application, written out a second time on purpose.
constexpr std::string_view EXPECTED_SCRIPT = R"js((() => {
  window.__OV_DESKTOP__ = true;
  window.__ovOpenExternal = (url) => {
    const previous = document.title;
    const flag = "__orvanta_open__:" + String(url);
    document.title = flag;
    setTimeout(() => { if (document.title === flag) document.title = previous; }, 250);
  };
  const signal = "__orvanta_print__";
  window.print = () => {
    const previous = document.title;
    document.title = signal;
    setTimeout(() => { if (document.title === signal) document.title = previous; }, 250);
  };
})();)js";

TEST(PageBridgeScript, IsExactlyTheAgreedText) {
    EXPECT_EQ(PAGE_BRIDGE_SCRIPT, EXPECTED_SCRIPT);
}

TEST(PageBridgeScript, HasFifteenLinesTwoSpaceIndentAndNoFinalLineFeed) {
    const std::string_view script = PAGE_BRIDGE_SCRIPT;
    ASSERT_FALSE(script.empty());
    EXPECT_NE(script.back(), '\n');
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 14);
    EXPECT_EQ(script.find('\t'), std::string_view::npos);
    EXPECT_EQ(script.find('\r'), std::string_view::npos);

    std::size_t start = 0;
    while (start <= script.size()) {
        const std::size_t end = std::min(script.find('\n', start), script.size());
        const std::string_view line = script.substr(start, end - start);
        SCOPED_TRACE(std::string(line));
        const std::size_t indent = line.find_first_not_of(' ');
        ASSERT_NE(indent, std::string_view::npos) << "blank line";
        EXPECT_EQ(indent % 2, 0u);
        EXPECT_NE(line.back(), ' ') << "trailing blank";
        start = end + 1;
    }
}

// The host recognises exactly the texts the script raises.
TEST(PageBridgeScript, RaisesTheSignalsTheHostRecognises) {
    const std::string open_literal = "\"" + std::string(OPEN_SIGNAL_PREFIX) + "\" + String(url)";
    const std::string print_literal = "const signal = \"" + std::string(PRINT_SIGNAL) + "\";";
    EXPECT_NE(PAGE_BRIDGE_SCRIPT.find(open_literal), std::string_view::npos);
    EXPECT_NE(PAGE_BRIDGE_SCRIPT.find(print_literal), std::string_view::npos);
    EXPECT_EQ(OPEN_SIGNAL_PREFIX, "__orvanta_open__:");
    EXPECT_EQ(PRINT_SIGNAL, "__orvanta_print__");
}

struct TitleCase {
    std::string title;
    std::optional<std::string> opened;  // the address handed to the default handler
    bool prints;
    std::optional<std::string> diagnostic = std::nullopt;
};

std::string open_signal(std::string_view address) {
    return std::string(OPEN_SIGNAL_PREFIX) + std::string(address);
}

TEST(TitleHook, ActsOnlyOnTheTwoSignals) {
    const TitleCase cases[] = {
        // Each row of the external-scheme table, handed on as the URL's serialisation.
        {open_signal("mailto:destek@orvanta.com?subject=Proje%2042"), "mailto:destek@orvanta.com?subject=Proje%2042", false},
        {open_signal("tel:+90 555 111 22 33"), "tel:+90 555 111 22 33", false},
        {open_signal("whatsapp://send?phone=905551112233&text=Merhaba"), "whatsapp://send?phone=905551112233&text=Merhaba", false},
        // Quotes, blanks and controls of the page's text go out percent-encoded.
        {open_signal("https://evil.example/a b?c=\"d\"#e"), "https://evil.example/a%20b?c=%22d%22#e", false},
        {open_signal("mailto:a@b.c?body=\" --x"), "mailto:a@b.c?body=%22%20--x", false},
        {open_signal("mailto:a@b.c?subject=iki kelime\x01\x7F"), "mailto:a@b.c?subject=iki%20kelime%01%7F", false},
        {open_signal("whatsapp://send?text=\"$(id)\"`x`"), "whatsapp://send?text=%22$(id)%22`x`", false},
        {open_signal("https://EXAMPLE.org:443/\u00fc"), "https://example.org/%C3%BC", false},
        {open_signal("https:example.org"), "https://example.org/", false},
        // A row's prefix, but no absolute URL behind it: reported, not opened.
        {open_signal("https: --help"), std::nullopt, false,
         "Harici adres acilamadi: not an absolute URL: invalid domain: forbidden domain code point"},
        {open_signal("https://"), std::nullopt, false, "Harici adres acilamadi: not an absolute URL: missing host"},
        {open_signal("https://exa mple.org/"), std::nullopt, false,
         "Harici adres acilamadi: not an absolute URL: invalid domain: forbidden domain code point"},
        // Not subject to the navigation policy: the application's own host goes out as well.
        {open_signal("https://app.orvanta.com/projeler"), "https://app.orvanta.com/projeler", false},
        // A bare prefix of a row is long enough.
        {open_signal("mailto:"), "mailto:", false},
        // Open signals that name no row: ignored.
        {open_signal("http://example.com/"), std::nullopt, false},
        {open_signal("HTTPS://example.com/"), std::nullopt, false},
        {open_signal("Mailto:x@y.z"), std::nullopt, false},
        {open_signal(" https://example.com/"), std::nullopt, false},
        {open_signal(""), std::nullopt, false},
        {open_signal("javascript:alert(1)"), std::nullopt, false},
        {open_signal("file:///etc/passwd"), std::nullopt, false},
        {open_signal("https"), std::nullopt, false},
        {open_signal(std::string(PRINT_SIGNAL)), std::nullopt, false},
        // The prefix somewhere other than at the start, or mistyped.
        {"x" + open_signal("https://example.com/"), std::nullopt, false},
        {" " + open_signal("https://example.com/"), std::nullopt, false},
        {"__orvanta_open__https://example.com/", std::nullopt, false},
        // Seventeen bytes of ordinary title, then an address, then the prefix: only a test at
        // the very start keeps this from opening the address.
        {"Belge basligi ve https://evil.example/ " + open_signal(""), std::nullopt, false},
        {"__ORVANTA_OPEN__:https://example.com/", std::nullopt, false},
        // Shorter than the prefix.
        {"__orvanta_open__", std::nullopt, false},
        {"__orv", std::nullopt, false},
        {"", std::nullopt, false},
        // Print only on the exact text.
        {std::string(PRINT_SIGNAL), std::nullopt, true},
        {std::string(PRINT_SIGNAL) + " ", std::nullopt, false},
        {" " + std::string(PRINT_SIGNAL), std::nullopt, false},
        {std::string(PRINT_SIGNAL) + "\n", std::nullopt, false},
        {"__orvanta_print_", std::nullopt, false},
        {"__ORVANTA_PRINT__", std::nullopt, false},
        // Ordinary titles.
        {"Projeler - Orvanta", std::nullopt, false},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.title);
        RecordingOpener opener;
        RecordingDiagnostics diagnostics;
        FakeWebView view;

        handle_title_change(opener, diagnostics, view, c.title);

        if (c.opened) {
            EXPECT_EQ(opener.opened, std::vector<std::string>{*c.opened});
        } else {
            EXPECT_TRUE(opener.opened.empty());
        }
        EXPECT_EQ(view.prints, c.prints ? 1 : 0);
        // Native print only: the page's own window.print is never run again.
        EXPECT_TRUE(view.scripts.empty());
        EXPECT_TRUE(view.navigations.empty());
        if (c.diagnostic) {
            EXPECT_EQ(diagnostics.lines, std::vector<std::string>{*c.diagnostic});
        } else {
            EXPECT_TRUE(diagnostics.lines.empty());
        }
    }
}

TEST(TitleHook, FailedOpenWritesOneLine) {
    RecordingOpener opener;
    opener.open_failure = "no application is registered for whatsapp";
    RecordingDiagnostics diagnostics;
    FakeWebView view;

    handle_title_change(opener, diagnostics, view, open_signal("whatsapp://send?phone=1"));

    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Harici adres acilamadi: no application is registered for whatsapp"});
}

// The engine cuts titles at 4096 UTF-16 code units; an open signal that long may have lost
// the end of its address, so it is not opened.
TEST(TitleHook, TitleAtTheEnginesLimitIsNotOpened) {
    const std::string head = std::string(OPEN_SIGNAL_PREFIX) + "https://example.org/?q=";
    struct Case {
        const char* what;
        std::string fill;  // appended to head
        std::size_t units;
        bool opened;
    };
    const Case cases[] = {
        {"one below the limit", std::string(4095 - head.size(), 'a'), 4095, true},
        {"at the limit", std::string(4096 - head.size(), 'a'), 4096, false},
        {"beyond the limit (not from the engine)", std::string(5000, 'a'), 5000 + head.size(), false},
        // Two-byte letters are one unit each; a letter beyond the BMP is two.
        {"two-byte letters below the limit", [&] {
             std::string fill;
             for (std::size_t i = head.size(); i < 4095; ++i) fill += "\u00fc";
             return fill;
         }(), 4095, true},
        {"astral letters reaching the limit", [&] {
             std::string fill(4094 - head.size(), 'a');
             fill += "\U0001F600";
             return fill;
         }(), 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string title = head + c.fill;
        ASSERT_EQ(utf16_length(title), c.units);
        RecordingOpener opener;
        RecordingDiagnostics diagnostics;
        FakeWebView view;

        handle_title_change(opener, diagnostics, view, title);

        EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_TRUE(diagnostics.lines.empty());
        } else {
            EXPECT_EQ(diagnostics.lines,
                      std::vector<std::string>{"Harici adres acilamadi: the title reached the engine's limit of "
                                               "4096 characters, so the address may have been cut"});
        }
    }
}

TEST(Utf16Length, CountsAsTheEngineDoes) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\u00fc\u011f", 2},           // two-byte sequences
        {"\u20ac", 1},                  // three bytes, one unit
        {"\U0001F600", 2},              // four bytes, a surrogate pair
        {"a\xC3", 2},                   // cut short: the stray lead byte is one unit
        {"\x80\x80", 2},               // continuation bytes alone
        {"\xF5\x80\x80\x80", 4},        // not a lead byte at all
    };
    for (const auto& [text, units] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(utf16_length(text), units);
    }
}

TEST(TitleHook, PrintJobThatFailsLaterWritesOneLine) {
    RecordingOpener opener;
    RecordingDiagnostics diagnostics;
    FakeWebView view;

    handle_title_change(opener, diagnostics, view, PRINT_SIGNAL);
    ASSERT_EQ(view.prints, 1);
    ASSERT_TRUE(view.print_job_done);
    EXPECT_TRUE(diagnostics.lines.empty());

    view.print_job_done(Status{});
    EXPECT_TRUE(diagnostics.lines.empty());
    view.print_job_done(make_error("the printer is out of paper"));
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Yazdirma penceresi acilamadi: the printer is out of paper"});
}

TEST(TitleHook, FailedPrintWritesOneLine) {
    RecordingOpener opener;
    RecordingDiagnostics diagnostics;
    FakeWebView view;
    view.print_failure = "a print job is already running";

    handle_title_change(opener, diagnostics, view, PRINT_SIGNAL);

    EXPECT_EQ(view.prints, 1);
    EXPECT_EQ(diagnostics.lines,
              std::vector<std::string>{"Yazdirma penceresi acilamadi: a print job is already running"});
}

}  // namespace
}  // namespace orvanta
