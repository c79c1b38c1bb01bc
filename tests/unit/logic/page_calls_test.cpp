// The host side of the channel without Qt: every call is checked before its operation runs,
// the services' page commands apply their scope or validator, replies have one shape, and
// events reach host and page listeners with their payload intact.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/build_settings.h"
#include "config/embedded_config.h"
#include "fakes/fake_toolkit.h"
#include "services/services.h"
#include "toolkit/ops/events.h"
#include "toolkit/ops/page_calls.h"
#include "fakes/embedded_record.h"

namespace orvanta::toolkit::ops {
namespace {

const config::EmbeddedConfig& record() { return testing::embedded_record(); }

// The three services as start-up registers them, their page commands in one table.
struct Host {
    fakes::FakeApplication app;
    fakes::RecordingOpener* opener_backend = nullptr;
    services::ShellService shell;
    std::unique_ptr<services::UrlOpeningService> opener;
    services::DeepLinkService deep_links;
    OperationTable table;

    Host() {
        auto backend = std::make_unique<fakes::RecordingOpener>();
        opener_backend = backend.get();
        opener = std::make_unique<services::UrlOpeningService>(std::move(backend));
        const std::vector<std::string> arguments = {"orvanta-desktop"};
        const ServiceContext context{record(), arguments};
        EXPECT_TRUE(shell.initialise(context).ok());
        EXPECT_TRUE(opener->initialise(context).ok());
        EXPECT_TRUE(deep_links.initialise(context).ok());
        add_application_operations(table, "test toolkit 1.0");
        shell.add_page_operations(table);
        opener->add_page_operations(table);
        deep_links.add_page_operations(table);
    }

    Json call(std::string_view operation, std::string_view args, std::optional<std::string> document) {
        std::optional<url::Url> parsed;
        if (document) parsed = fakes::parse_url(*document);
        const permissions::Caller caller{"main", "main", parsed ? &*parsed : nullptr};
        return Json::parse(encode_reply(handle_page_call(table, app, record(), operation, args, caller)));
    }
};

std::string own_page() { return std::string(settings::APP_ORIGIN) + "/projeler"; }

TEST(PageCalls, CheckedBeforeTheOperationAndAnsweredInOneShape) {
    const std::string remote = "https://" + std::string(settings::PRODUCT_DOMAIN) + "/";
    struct Case {
        std::string operation;
        std::string args;
        std::optional<std::string> document;
        Json reply;
        std::vector<std::string> opened;  // by either path to the default handler
    };
    const Json not_allowed_open = {{"error", {{"code", "not-allowed"}, {"message", "not allowed: opener.open_url"}}}};
    const std::vector<Case> cases = {
        {"app.name", "null", own_page(), {{"result", "Orvanta"}}, {}},
        {"app.version", "{}", own_page(), {{"result", "0.1.6"}}, {}},
        {"app.package_kind", "{}", own_page(), {{"result", std::string(settings::PACKAGE_KIND)}}, {}},
        {"app.toolkit_version", "{}", own_page(), {{"result", "test toolkit 1.0"}}, {}},
        {"app.name", "{}", remote, {{"error", {{"code", "not-allowed"}, {"message", "not allowed: app.name"}}}}, {}},
        // a refused caller learns nothing from its arguments, and nothing runs
        {"opener.open_url", "not json", remote, not_allowed_open, {}},
        {"opener.open_url", R"({"url": "https://example.org/"})", remote, not_allowed_open, {}},
        {"opener.open_url", R"({"url": "https://example.org/"})", std::nullopt, not_allowed_open, {}},
        // allowed callers: the arguments, then the scope or validator
        {"opener.open_url", "not json", own_page(),
         {{"error", {{"code", "invalid-argument"}, {"message", "the arguments must be a JSON object"}}}}, {}},
        {"opener.open_url", "[1]", own_page(),
         {{"error", {{"code", "invalid-argument"}, {"message", "the arguments must be a JSON object"}}}}, {}},
        {"opener.open_url", R"({"url": 5})", own_page(),
         {{"error", {{"code", "invalid-argument"}, {"message", "the argument \"url\" must be a text"}}}}, {}},
        {"opener.open_url", R"({"url": "https://example.org/a"})", own_page(), {{"result", nullptr}},
         {"https://example.org/a"}},
        {"opener.open_url", R"({"url": "http://example.org/a"})", own_page(),
         {{"error", {{"code", "not-allowed"}, {"message", "the address is outside the allowed scope"}}}}, {}},
        {"opener.open_url", R"({"url": "tel:+90"})", own_page(),
         {{"error", {{"code", "not-allowed"}, {"message", "the address is outside the allowed scope"}}}}, {}},
        {"shell.open", R"({"url": "https://example.org/b"})", own_page(), {{"result", nullptr}},
         {"https://example.org/b"}},
        {"shell.open", R"({"url": "https://"})", own_page(),
         {{"error", {{"code", "validation"}, {"message", "the address does not pass the open validator"}}}}, {}},
        {"shell.open", R"({"url": "mailto:a@b.c"})", own_page(),
         {{"error", {{"code", "validation"}, {"message", "the address does not pass the open validator"}}}}, {}},
        {"deep_link.current", "{}", own_page(), {{"result", nullptr}}, {}},
        // not offered by the toolkit, granted or not
        {"webview.toggle_devtools", "{}", own_page(),
         {{"error", {{"code", "not-allowed"}, {"message", "not allowed: webview.toggle_devtools"}}}}, {}},
        {"shell.execute", R"({"program": "sh"})", own_page(),
         {{"error", {{"code", "not-allowed"}, {"message", "not allowed: shell.execute"}}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + " " + c.args + " from " + c.document.value_or("(none)"));
        Host host;
        EXPECT_EQ(host.call(c.operation, c.args, c.document), c.reply);
        std::vector<std::string> opened = host.opener_backend->opened;
        opened.insert(opened.end(), host.app.opener_service.opened.begin(), host.app.opener_service.opened.end());
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(PageCalls, OpenFailureIsFailedWithTheServiceDescription) {
    Host host;
    host.opener_backend->open_failure = "no handler for https";
    host.app.opener_service.open_failure = "no handler for https";
    for (const char* operation : {"opener.open_url", "shell.open"}) {
        EXPECT_EQ(host.call(operation, R"({"url": "https://example.org/"})", own_page()),
                  (Json{{"error", {{"code", "failed"}, {"message", "no handler for https"}}}}))
            << operation;
    }
}

TEST(PageCalls, CurrentDeepLinkOfTheCommandLine) {
    Host host;
    const std::vector<std::string> arguments = {"orvanta-desktop", "orvanta://projeler/42?tab=notes"};
    ASSERT_TRUE(host.deep_links.initialise(ServiceContext{record(), arguments}).ok());
    EXPECT_EQ(host.call("deep_link.current", "{}", own_page()),
              (Json{{"result", {"orvanta://projeler/42?tab=notes"}}}));
}

// The detail object a delivery script hands to the page, read back out of the script.
Json delivered_detail(const std::string& script) {
    const std::string start = "{detail: ";
    const auto begin = script.find(start);
    const auto end = script.rfind("}));");
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return Json::parse(script.substr(begin + start.size(), end - begin - start.size()));
}

TEST(Events, HostAndPageListenersTargetsAndDocumentsEnd) {
    fakes::FakeApplication app;
    fakes::FakeWindow main_window("main");
    fakes::FakeWindow other_window("other");
    app.add_window(main_window);
    app.add_window(other_window);
    EventHub hub({std::string(settings::APP_ORIGIN)});

    std::vector<Json> host_heard;
    hub.listen_host("demo:ping", [&](const Json& payload) { host_heard.push_back(payload); });
    const auto main_id = hub.listen_page("main", "demo:ping");
    const auto other_id = hub.listen_page("other", "demo:ping");
    hub.listen_page("main", "demo:else");

    const Json payload = {{"text", "</script>\u2028\"'\\"}, {"n", {1, 2.5, nullptr}}};
    hub.emit(app, "demo:ping", std::nullopt, payload);
    hub.emit(app, "demo:ping", std::string_view("other"), 7);
    EXPECT_EQ(host_heard, (std::vector<Json>{payload, 7}));
    ASSERT_EQ(main_window.view.scripts.size(), 1u);
    ASSERT_EQ(other_window.view.scripts.size(), 2u);
    EXPECT_EQ(delivered_detail(main_window.view.scripts[0]),
              (Json{{"event", "demo:ping"}, {"id", main_id}, {"payload", payload}}));
    EXPECT_EQ(delivered_detail(other_window.view.scripts[1]),
              (Json{{"event", "demo:ping"}, {"id", other_id}, {"payload", 7}}));
    // the script is ASCII: no line separator can end a string literal early
    for (unsigned char c : main_window.view.scripts[0]) EXPECT_LT(c, 0x80);
    EXPECT_NE(main_window.view.scripts[0].find("self.origin"), std::string::npos);

    EXPECT_TRUE(hub.unlisten_page("main", main_id));
    EXPECT_FALSE(hub.unlisten_page("main", other_id)) << "another window's listener";
    hub.drop_page_listeners("other");
    hub.emit(app, "demo:ping", std::nullopt, nullptr);
    EXPECT_EQ(main_window.view.scripts.size(), 1u);
    EXPECT_EQ(other_window.view.scripts.size(), 2u);
    EXPECT_EQ(host_heard.size(), 3u);
}

TEST(Events, ArrivalEventRoutesLinksOfTheConfiguredSchemes) {
    services::DeepLinkService deep_links;
    const std::vector<std::string> arguments = {"orvanta-desktop"};
    ASSERT_TRUE(deep_links.initialise(ServiceContext{record(), arguments}).ok());
    std::vector<std::vector<std::string>> arrivals;
    deep_links.on_arrival([&](const std::vector<url::Url>& links) {
        std::vector<std::string> hrefs;
        for (const auto& link : links) hrefs.push_back(link.href());
        arrivals.push_back(hrefs);
    });
    EventHub hub({});
    deep_links.listen_to_events(hub);
    fakes::FakeApplication app;
    hub.emit(app, services::DEEP_LINK_ARRIVAL_EVENT, std::nullopt,
             Json{"orvanta://projeler/1", "https://example.org/", 5, "orvanta:x"});
    hub.emit(app, services::DEEP_LINK_ARRIVAL_EVENT, std::nullopt, Json{"mailto:a@b.c"});
    hub.emit(app, services::DEEP_LINK_ARRIVAL_EVENT, std::nullopt, "orvanta://projeler/2");
    EXPECT_EQ(arrivals, (std::vector<std::vector<std::string>>{{"orvanta://projeler/1", "orvanta:x"}}));
}

TEST(Events, NamesLettersDigitsAndFewMarks) {
    for (const char* name : {"a", "deep-link:arrival", "demo/other_1.x", "A9"}) EXPECT_TRUE(is_valid_event_name(name));
    for (const char* name : {"", "a b", "a\"b", "a\nb", "é", "a;b"}) EXPECT_FALSE(is_valid_event_name(name)) << name;
}

}  // namespace
}  // namespace orvanta::toolkit::ops
