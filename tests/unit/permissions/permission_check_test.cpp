// The check of a page call against the permission set built from config/app.json, and the
// wildcard, scope and validator matching the services apply after it.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/build_settings.h"
#include "config/embedded_config.h"
#include "permissions/check.h"
#include "permissions/operations.h"
#include "fakes/embedded_record.h"

namespace orvanta::permissions {
namespace {

const config::EmbeddedConfig& record() { return testing::embedded_record(); }

std::string app(std::string_view rest) { return std::string(settings::APP_ORIGIN) + std::string(rest); }
// This and app_port differ from the application's origin in one part each, the scheme or the port,
// while the host stays the same. They show that the host alone does not make a page an own page.
std::string app_http(std::string_view rest) { return "http://" + std::string(settings::APP_HOST) + std::string(rest); }
std::string app_port(std::string_view rest) {
    return "https://" + std::string(settings::APP_HOST) + ":8443" + std::string(rest);
}

// One call and its expected decision. A refused row must name its refusal, because the loop
// dereferences that field whenever allowed is false; an allowed row leaves it empty.
struct CheckCase {
    std::string operation;
    std::string window;
    std::string webview;
    std::optional<std::string> document;  // none: the engine could not say
    bool allowed;
    std::optional<Refusal> refusal;       // when refused
    std::string scope;                    // when allowed: the scope key, or empty
};

TEST(PageCallCheck, DecidesFromOperationLabelsAndCallerAddress) {
    const std::string product = "https://" + std::string(settings::PRODUCT_DOMAIN) + "/";
    const std::string backend = "https://" + std::string(settings::BACKEND_HOST) + "/rest";
    // The refusal expected also fixes the order of the checks. window.create, shell.execute and
    // deep_link.register are neither offered nor granted, and they must report NotOffered, so that
    // check comes before the one for grants. NoGrant is left for operations that are offered, such
    // as window.close.
    const std::vector<CheckCase> cases = {
        // own pages in the main window: granted operations pass, with their scope
        {"app.name", "main", "main", app("/projeler"), true, {}, ""},
        {"app.version", "main", "main", app("/"), true, {}, ""},
        {"app.version", "main", "main", app("/api/files/x.csv?a=1#f"), true, {}, ""},
        {"opener.open_url", "main", "main", app("/projeler"), true, {}, "opener-open-url"},
        {"shell.open", "main", "main", app("/projeler"), true, {}, ""},
        {"deep_link.current", "main", "main", app("/projeler"), true, {}, ""},
        {"window.is_maximized", "main", "main", app("/projeler"), true, {}, ""},
        // the shell's content scheme counts as own
        {"app.name", "main", "main", "orvanta-app://localhost/index.html", true, {}, ""},
        // offered but never granted
        {"window.close", "main", "main", app("/projeler"), false, Refusal::NoGrant, ""},
        {"window.set_size", "main", "main", app("/projeler"), false, Refusal::NoGrant, ""},
        {"window.set_title", "main", "main", app("/projeler"), false, Refusal::NoGrant, ""},
        // the host objects pages build: granted and offered, to own pages only
        {"tray.create", "main", "main", app("/projeler"), true, {}, ""},
        {"menu.popup", "main", "main", app("/projeler"), true, {}, ""},
        {"image.from_path", "main", "main", product, false, Refusal::RemotePage, ""},
        {"resource.close", "main", "main", backend, false, Refusal::RemotePage, ""},
        // granted in the set but not offered by this toolkit, and names nobody knows
        {"webview.toggle_devtools", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        {"window.create", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        {"shell.execute", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        {"deep_link.register", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        // granted, but only mobile platforms have them
        {"window.activity_name", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        {"app.listen", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        {"", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        {"APP.NAME", "main", "main", app("/projeler"), false, Refusal::NotOffered, ""},
        // remote pages have no grants at all, the name included
        {"app.name", "main", "main", app_http("/projeler"), false, Refusal::RemotePage, ""},
        {"app.name", "main", "main", app_port("/projeler"), false, Refusal::RemotePage, ""},
        {"app.name", "main", "main", product, false, Refusal::RemotePage, ""},
        {"opener.open_url", "main", "main", backend, false, Refusal::RemotePage, ""},
        {"app.name", "main", "main", "https://" + std::string(settings::YOUTUBE_EMBED_HOST) + "/embed/x", false,
         Refusal::RemotePage, ""},
        {"app.name", "main", "main", "https://sub." + std::string(settings::APP_HOST) + "/", false,
         Refusal::RemotePage, ""},
        {"app.name", "main", "main", std::nullopt, false, Refusal::RemotePage, ""},
        // a sub-frame is judged by its own address: a frame of the application is own, a
        // player's frame inside an own page is not
        {"app.version", "main", "main", app("/frame.html"), true, {}, ""},
        {"app.version", "main", "main", "https://" + std::string(settings::VIMEO_PLAYER_HOST) + "/video/1", false,
         Refusal::RemotePage, ""},
        // only the window labelled "main"; web-view patterns are empty
        {"app.name", "other", "main", app("/projeler"), false, Refusal::NotThisView, ""},
        {"app.name", "Main", "main", app("/projeler"), false, Refusal::NotThisView, ""},
        {"app.name", "main2", "main2", app("/projeler"), false, Refusal::NotThisView, ""},
        {"app.name", "", "main", app("/projeler"), false, Refusal::NotThisView, ""},
    };
    for (const CheckCase& c : cases) {
        // document is optional, and the trace prints "(none)" for the row without an address.
        SCOPED_TRACE(c.operation + " from " + c.window + "/" + c.webview + " at " + c.document.value_or("(none)"));
        // The Caller gets a pointer to this address, so it is declared outside the if block and
        // lives until the check has run.
        std::optional<url::Url> document;
        if (c.document) {
            auto parsed = url::parse(*c.document);
            ASSERT_TRUE(parsed.ok()) << parsed.error().description;
            document = std::move(parsed).value();
        }
        // A row without a document passes a null pointer, and the check must treat that caller as
        // a remote page, not as an own one.
        const Decision decision =
            check_page_call(record(), c.operation, Caller{c.window, c.webview, document ? &*document : nullptr});
        EXPECT_EQ(decision.allowed, c.allowed);
        if (c.allowed) {
            // A decision without a scope is compared as an empty string. A scope turning up on an
            // operation that should have none therefore fails, just as a missing one does.
            EXPECT_EQ(decision.scope ? decision.scope->key : std::string(), c.scope);
        } else {
            EXPECT_EQ(decision.refusal, *c.refusal);
        }
    }
}

TEST(PermissionSet, GrantsByAreaOwnPagesOfMainOnlyAndNoRefusals) {
    // Inspects the grants themselves, without going through check_page_call, so a wrong entry is
    // found even when no call in the table above uses it.
    const config::PagePermissionSet& set = record().permissions;
    std::map<std::string, int> per_area;
    std::set<std::string> seen;
    for (const config::Grant& grant : set.grants) {
        SCOPED_TRACE(grant.operation);
        const OperationInfo* info = find_operation(grant.operation);
        // ASSERT, because info is dereferenced below to count the area.
        ASSERT_NE(info, nullptr) << "a grant for an operation the catalogue does not know";
        EXPECT_TRUE(seen.insert(grant.operation).second) << "granted twice";
        // The area comes from the catalogue and not from the operation's prefix: the two can be
        // spelled differently, as with deep_link.current in the area "deep-link".
        ++per_area[std::string(info->area)];
        EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
        EXPECT_TRUE(grant.webviews.empty());
        // Checks both directions: opener.open_url must have a scope and no other grant may have
        // one. Without it, the address limits would not reach the call.
        EXPECT_EQ(grant.scope.has_value(), grant.operation == "opener.open_url");
    }
    // Whole maps are compared, so an area that gains its first grant fails as surely as a changed
    // count. The counts add up to the 95 checked below, and both have to be updated when a grant
    // is added or removed.
    const std::map<std::string, int> expected = {
        {"app", 8},   {"event", 4},     {"image", 5},   {"menu", 23},     {"path", 8},         {"resource", 1},
        {"tray", 11}, {"webview", 4},   {"window", 28}, {"opener", 1},    {"shell", 1},        {"deep-link", 1},
    };
    EXPECT_EQ(per_area, expected);
    EXPECT_EQ(set.grants.size(), 95u);

    ASSERT_EQ(set.scopes.size(), 1u);
    // The grant refers to its scope by this key, and the scope test below looks the scope up by
    // it.
    EXPECT_EQ(set.scopes[0].key, "opener-open-url");
    EXPECT_EQ(set.scopes[0].allow, std::vector<std::string>{"https://*"});
    EXPECT_TRUE(set.scopes[0].deny.empty());

    // What must never be granted, whatever else changes in the set.
    for (const char* refused : {"window.close", "window.set_size", "window.set_title", "window.create",
                                "shell.execute", "shell.spawn", "shell.kill", "shell.stdin_write",
                                "opener.open_path", "opener.reveal_item", "deep_link.register",
                                "deep_link.unregister", "deep_link.is_registered", "app.show", "webview.create"}) {
        // The counts above would not notice one window operation being swapped for another; this
        // list of names does.
        EXPECT_EQ(seen.count(refused), 0u) << refused;
    }
}

TEST(Wildcard, StarIsAnyRunAndLettersMatchInCase) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // The pattern has to cover the whole text, so "main" does not match "main2" and "*.pdf" fails
    // once a query follows. A star may stand for nothing and also crosses slashes. For "a*b*c" on
    // "abcbc" the matcher must not settle for the first c, which would leave "bc" over; in "acb"
    // no c follows the b.
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "", false},
        {"*", "", true},
        {"*", "anything/at/all", true},
        {"https://*", "https://", true},
        {"https://*", "https://example.org/a/b?c#d", true},
        {"https://*", "HTTPS://example.org", false},
        {"https://*", "http://example.org", false},
        {"https://*", " https://example.org", false},
        {"https://*", "mailto:a@b.c", false},
        {"a*b*c", "a-b-c", true},
        {"a*b*c", "abcbc", true},
        {"a*b*c", "acb", false},
        {"*.pdf", "https://x/y.pdf", true},
        {"*.pdf", "https://x/y.pdf?z", false},
        {"", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        EXPECT_EQ(wildcard_match(c.pattern, c.text), c.match);
    }
}

TEST(Scope, OpenUrlScopeAndDeniedEntries) {
    // find_scope returns a pointer, checked for null before the loops below dereference it.
    const config::Scope* scope = record().permissions.find_scope("opener-open-url");
    ASSERT_NE(scope, nullptr);
    for (const char* address : {"https://example.org/", "https://", "https://a\nb"}) {
        EXPECT_TRUE(scope_allows(*scope, address)) << address;
    }
    // The scheme is compared as written, so an upper-case HTTPS is refused like any other scheme.
    for (const char* address : {"", "http://example.org/", "mailto:a@b.c", "tel:+90", "HTTPS://example.org/",
                                "file:///etc/passwd", "javascript:alert(1)"}) {
        EXPECT_FALSE(scope_allows(*scope, address)) << address;
    }
    const config::Scope with_deny{"k", {"https://*"}, {"https://*.example.org/*"}};
    EXPECT_TRUE(scope_allows(with_deny, "https://example.com/"));
    EXPECT_FALSE(scope_allows(with_deny, "https://www.example.org/x"));
    // A scope with no allow entries lets nothing through; an empty list does not mean "no limit".
    const config::Scope empty{"k", {}, {}};
    EXPECT_FALSE(scope_allows(empty, "https://example.com/"));
}

TEST(Validator, WholeAddressAgainstTheShellOpenExpression) {
    // The shell settings are optional, and the next line reads through them.
    ASSERT_TRUE(record().plugins.shell.has_value());
    const std::string& expression = record().plugins.shell->open_validator;
    EXPECT_EQ(expression, "https://.+");
    struct Case {
        std::string address;
        bool passes;
    };
    const Case cases[] = {
        {"https://example.org/", true},
        {"https://x", true},
        {"https://", false},
        {"", false},
        {"http://example.org/", false},
        {"HTTPS://example.org/", false},
        {"mailto:a@b.c", false},
        {"tel:+905551112233", false},
        {" https://example.org/", false},
        {"xhttps://example.org/", false},
        {"https://example.org/\n", false},
        {"https://exa\nmple.org/", false},
        {"https://example.org/\r", false},
        {"https://\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(validator_allows(expression, c.address), c.passes);
    }
    // An unclosed group must end in a refusal, not in an exception that reaches the caller.
    EXPECT_FALSE(validator_allows("(", "https://example.org/")) << "an expression that does not compile";
}

TEST(Validator, LongAddressesAreRefusedWithoutRunningTheMatcher) {
    // The matcher recurses per character: a megabyte address once overflowed the stack of the
    // thread answering the call. At the limit it still runs (and here under ASan, too).
    const std::string expression = record().plugins.shell->open_validator;
    const auto address = [](std::size_t bytes) { return "https://" + std::string(bytes - 8, 'a'); };
    EXPECT_TRUE(validator_allows(expression, address(MAX_VALIDATED_ADDRESS_BYTES)));
    // This address fits the expression as well as the one before it; the single extra byte is the
    // only reason for the refusal.
    EXPECT_FALSE(validator_allows(expression, address(MAX_VALIDATED_ADDRESS_BYTES + 1)));
    EXPECT_FALSE(validator_allows(expression, address(1 << 20)));
}

}  // namespace
}  // namespace orvanta::permissions
