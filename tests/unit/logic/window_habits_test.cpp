// The window's everyday habits as plain data: keys, zoom levels and their memory, and the
// page shown when the application cannot be reached.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "menu/menu_model.h"
#include "navigation/offline_page.h"
#include "toolkit/accelerator.h"
#include "window/window_keys.h"
#include "window/zoom_memory.h"

namespace orvanta {
namespace {

using window::WindowAction;

// Writes the modifiers in one fixed order, then "+" and the key, so equal chords give equal
// strings however their accelerators were spelled. Control and shift with key "x" become "CS+x",
// and a chord without modifiers begins with "+".
std::string canonical(const toolkit::KeyChord& chord) {
    return std::string(chord.control ? "C" : "") + (chord.shift ? "S" : "") + (chord.alt ? "A" : "") +
           (chord.meta ? "M" : "") + "+" + chord.key;
}

TEST(WindowKeys, EveryRowParsesOnEachPlatformAndNoneTakesAMenuKey) {
    // The platform is an argument of parse_accelerator, so both readings of the tables are checked
    // on whatever system runs the test.
    for (bool macos : {false, true}) {
        SCOPED_TRACE(macos ? "macOS" : "elsewhere");
        std::set<std::string> menu_keys;
        for (const auto& menu : menu_model("Orvanta").menus) {
            for (const auto& entry : menu.entries) {
                // A menu entry whose accelerator yields no chord is passed over, while the extra
                // and window keys below must each parse.
                if (auto chord = toolkit::parse_accelerator(entry.accelerator, macos)) menu_keys.insert(canonical(*chord));
            }
        }
        for (const auto& extra : EXTRA_ACCELERATORS) {
            auto chord = toolkit::parse_accelerator(extra.accelerator, macos);
            ASSERT_TRUE(chord.has_value()) << extra.accelerator;
            // Inserting into the same set catches an extra that repeats a menu key or an earlier
            // extra. It also leaves the extras in the set, so the window keys are compared with
            // them as well.
            EXPECT_TRUE(menu_keys.insert(canonical(*chord)).second) << extra.accelerator;
        }
        // Kept apart from menu_keys, so that a key listed twice in WINDOW_KEYS and a key taken by
        // a menu fail with different messages.
        std::set<std::string> seen;
        for (const auto& key : window::WINDOW_KEYS) {
            SCOPED_TRACE(key.accelerator);
            auto chord = toolkit::parse_accelerator(key.accelerator, macos);
            ASSERT_TRUE(chord.has_value());
            EXPECT_TRUE(seen.insert(canonical(*chord)).second) << "twice in the table";
            // Control+R is the View menu's and must keep beating the page.
            EXPECT_FALSE(menu_keys.contains(canonical(*chord))) << "a menu accelerator";
        }
    }
}

TEST(ZoomLevels, StepThroughTheEnginesLevelsAndStopAtTheEnds) {
    struct Case {
        WindowAction action;
        double from;
        double to;
    };
    // Each row is one step from a level. Beyond the ends the answer is the nearest end, so 9.0
    // zoomed in comes down to 5.0, and at 0.25 zooming out changes nothing. From 1.2499999 the
    // step must go to 1.5, since a plain "next larger level" search would return 1.25 and the key
    // would seem dead.
    const Case cases[] = {
        {WindowAction::ZoomIn, 1.0, 1.1},
        {WindowAction::ZoomIn, 1.1, 1.25},
        {WindowAction::ZoomOut, 1.0, 0.9},
        {WindowAction::ZoomOut, 0.5, 1.0 / 3},
        // The engine's own Control+wheel step lands between levels; the next level follows.
        {WindowAction::ZoomIn, 1.2, 1.25},
        {WindowAction::ZoomOut, 1.2, 1.1},
        // A level read back from the engine with a rounding error is still that level.
        {WindowAction::ZoomIn, 1.2499999, 1.5},
        {WindowAction::ZoomIn, 5.0, 5.0},
        {WindowAction::ZoomOut, 0.25, 0.25},
        {WindowAction::ZoomIn, 9.0, 5.0},
        {WindowAction::ZoomReset, 3.0, 1.0},
        {WindowAction::ZoomReset, 0.25, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.action) << " from " << c.from);
        // The result is optional, and ASSERT ends the test on an empty one before it is
        // dereferenced below.
        const auto to = window::zoom_after(c.action, c.from);
        ASSERT_TRUE(to.has_value());
        EXPECT_DOUBLE_EQ(*to, c.to);
    }
    // Actions that are not about zoom give no level at all, rather than the level passed in.
    EXPECT_FALSE(window::zoom_after(WindowAction::Back, 1.0).has_value());
    EXPECT_FALSE(window::zoom_after(WindowAction::ReloadBypassingCache, 1.0).has_value());
}

TEST(ZoomLevels, NoticeShowsTheNearestWholePercent) {
    // Rounding, not truncation: two thirds is 66.67 percent and shows as 67, while one third is
    // 33.33 and shows as 33.
    EXPECT_EQ(window::zoom_percent(1.25), 125);
    EXPECT_EQ(window::zoom_percent(1.0 / 3), 33);
    EXPECT_EQ(window::zoom_percent(2.0 / 3), 67);
    EXPECT_EQ(window::zoom_percent(5.0), 500);
}

TEST(ZoomMemory, KeepsOneLevelPerHostAndForgetsTheNormalOne) {
    // Three of these hosts must end up without an entry: 1.0 removes the 0.5 kept just before it,
    // an empty host is not stored, and 7.0 lies above the highest level of 5.0.
    window::ZoomMemory memory;
    memory.remember("app.orvanta.com", 1.25);
    memory.remember("other.test", 0.5);
    memory.remember("other.test", 1.0);
    memory.remember("", 2.0);
    memory.remember("bad.test", 7.0);
    // Reading back from the text tests writer and parser together.
    const window::ZoomMemory read = window::ZoomMemory::from_json(memory.to_json());
    EXPECT_DOUBLE_EQ(read.level("app.orvanta.com"), 1.25);
    EXPECT_DOUBLE_EQ(read.level("other.test"), 1.0);
    EXPECT_DOUBLE_EQ(read.level("bad.test"), 1.0);
    // level() answers 1.0 for a host it does not hold, so the two checks above cannot tell a
    // missing entry from a stored 1.0. The exact text can, and it also fixes the layout of the
    // file.
    EXPECT_EQ(memory.to_json(), "{\n  \"app.orvanta.com\": 1.25\n}\n");
}

TEST(ZoomMemory, ADamagedFileIsForgottenNotApplied) {
    // The texts fail at different depths: not JSON, JSON that is not an object, and an object
    // whose value is a string, zero, negative or far too large. The last one has a usable level
    // but an empty host.
    const char* texts[] = {
        "", "{", "[1.5]", "null", "{\"app.orvanta.com\": \"2\"}", "{\"app.orvanta.com\": 0}",
        "{\"app.orvanta.com\": -1.5}", "{\"app.orvanta.com\": 1e308}", "{\"\": 2}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const window::ZoomMemory memory = window::ZoomMemory::from_json(text);
        EXPECT_DOUBLE_EQ(memory.level("app.orvanta.com"), 1.0);
        EXPECT_DOUBLE_EQ(memory.level(""), 1.0);
    }
    // The good entries of a partly odd file stay.
    const auto mixed = window::ZoomMemory::from_json("{\"a.test\": 2, \"b.test\": \"x\", \"c.test\": 99}");
    // Entries are judged one by one: the string and the 99 are dropped without taking the valid 2
    // with them.
    EXPECT_DOUBLE_EQ(mixed.level("a.test"), 2.0);
    EXPECT_DOUBLE_EQ(mixed.level("b.test"), 1.0);
    EXPECT_DOUBLE_EQ(mixed.level("c.test"), 1.0);
}

TEST(OfflinePage, NetworkFailuresAreTheShellsPageAndOthersAreNot) {
    struct Case {
        int net_error;
        std::optional<LoadFailure> failure;
    };
    // Several codes share one reason, so each group has more than one row where the mapping joins
    // codes. Certificate is tried at -200 and -299 as well as in between. Zero and the positive
    // 404 are not load failures and must give no value, so no page is shown for them.
    const Case cases[] = {
        {-105, LoadFailure::NameNotResolved},
        {-137, LoadFailure::NameNotResolved},
        {-102, LoadFailure::ConnectionRefused},
        {-101, LoadFailure::ConnectionLost},
        {-100, LoadFailure::ConnectionLost},
        {-130, LoadFailure::ProxyFailed},
        {-111, LoadFailure::ProxyFailed},
        {-118, LoadFailure::TimedOut},
        {-7, LoadFailure::TimedOut},
        {-106, LoadFailure::Offline},
        {-200, LoadFailure::Certificate},  // common name invalid
        {-202, LoadFailure::Certificate},  // authority invalid
        {-299, LoadFailure::Certificate},
        {-324, LoadFailure::OtherNetwork},  // empty response
        {-113, LoadFailure::OtherNetwork},  // SSL version or cipher mismatch
        // The user's or the policy's stop, a blocked request, a bad address: not the network.
        {-3, std::nullopt},
        {-20, std::nullopt},
        {-27, std::nullopt},
        {-300, LoadFailure::OtherNetwork},
        {-400, std::nullopt},
        {-501, std::nullopt},
        {0, std::nullopt},
        {404, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net_error);
        EXPECT_EQ(load_failure(c.net_error), c.failure);
    }
}

TEST(OfflinePage, ShowsItsWordsAndEscapesTheAddressAndTheWords) {
    OfflinePage page;
    page.product_name = "Orvanta";
    page.icon_src = "data:image/png;base64,AAAA";
    // The address carries a double quote, angle brackets, an ampersand and single quotes, so each
    // character that could end an attribute or open an element in the HTML is present.
    page.address = "https://app.orvanta.com/p?q=\"><script>alert(1)</script>&x='y'";
    // A translation is text too: markup in one stays text.
    page.words = {"Sayfa açılamadı", "Sunucu bağlantıyı <b>kabul</b> etmedi.", "Kendiliğinden denenecek.",
                  "Yeniden dene"};
    const std::string html = offline_page_html(page);
    EXPECT_NE(html.find("<h1 id=\"product\">Orvanta</h1>"), std::string::npos);
    // The heading and the reason are the one alert region, announced with the page.
    EXPECT_NE(html.find("<div id=\"alert\" role=\"alert\"><h2 id=\"heading\">Sayfa açılamadı</h2>"
                        "<p id=\"reason\">Sunucu bağlantıyı &lt;b&gt;kabul&lt;/b&gt; etmedi.</p></div>"),
              std::string::npos);
    // The second search starts one past the first hit. With no hit at all, npos + 1 wraps to 0 and
    // this check would pass, so it relies on the one above to prove that the first region exists.
    EXPECT_EQ(html.find("role=", html.find("role=") + 1), std::string::npos) << "a second region";
    EXPECT_NE(html.find("<p id=\"next-step\">Kendiliğinden denenecek.</p>"), std::string::npos);
    EXPECT_NE(html.find(">Yeniden dene</button>"), std::string::npos);
    EXPECT_NE(html.find("src=\"data:image/png;base64,AAAA\""), std::string::npos);
    EXPECT_NE(html.find("<code id=\"address\">https://app.orvanta.com/p?q=&quot;&gt;&lt;script&gt;alert(1)&lt;/"
                        "script&gt;&amp;x=&#39;y&#39;</code>"),
              std::string::npos);
    // The page must contain no script element of its own either, so any hit would mean that the
    // address came through unescaped.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);

    // In the script (run as a script, never parsed as HTML) both the page and the address
    // are string literals: nothing in them ends the literal.
    const std::string script = offline_page_script(page);
    // Here the address keeps its angle brackets, ampersand and single quotes, and only the double
    // quote gets a backslash. HTML escapes in this place would change the address that the script
    // works with.
    EXPECT_NE(script.find("\"address\":\"https://app.orvanta.com/p?q=\\\"><script>alert(1)</script>&x='y'\""),
              std::string::npos)
        << script;
}

TEST(OfflinePage, EscapesEveryHtmlSpecialCharacter) {
    // The ampersand of the input is escaped once, and those that the other escapes bring in are
    // left alone. Replacing ampersands after the other characters would escape them twice.
    EXPECT_EQ(html_escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    // Letters outside ASCII pass through byte for byte.
    EXPECT_EQ(html_escape("çğış"), "çğış");
    EXPECT_EQ(html_escape(""), "");
}

TEST(OfflinePage, RetriesAfterTwoFourEightUpToAMinute) {
    // The delay doubles from 2 seconds: attempt 4 gives 32, and attempt 5 would give 64 but is
    // held at 60.
    const int expected[] = {2, 4, 8, 16, 32, 60, 60, 60};
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(retry_delay(attempt).count(), expected[attempt]);
    }
    // A large attempt number must reach the cap without overflowing on the way, and a negative one
    // counts as the first attempt.
    EXPECT_EQ(retry_delay(1000).count(), 60);
    EXPECT_EQ(retry_delay(-1).count(), 2);
}

}  // namespace
}  // namespace orvanta
