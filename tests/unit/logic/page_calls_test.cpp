// The host side of the channel without Qt: every call is checked before its operation runs,
// the services' page commands apply their scope or validator, replies have one shape, and
// events reach host and page listeners with their payload intact.

#include <gtest/gtest.h>

#include <initializer_list>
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

// Host uses this record both to initialise the services and to check calls, so the grants and the
// link schemes come from the same configuration.
const config::EmbeddedConfig& record() { return testing::embedded_record(); }

// The document identifier that Host passes with its calls. The event tests that talk to an
// EventHub directly use short names of their own instead.
constexpr std::string_view DOCUMENT = "0123456789abcdef0123456789abcdef";

// The three services as start-up registers them, their page commands in one table.
struct Host {
    fakes::FakeApplication app;
    // Does not own the backend: the object belongs to the opener service after the move in the
    // constructor, and the pointer is good for as long as that service lives.
    fakes::RecordingOpener* opener_backend = nullptr;
    services::ShellService shell;
    // Held by pointer because the service takes its backend at construction, and the constructor
    // body has to create that backend first.
    std::unique_ptr<services::UrlOpeningService> opener;
    services::DeepLinkService deep_links;
    // Declared last and therefore destroyed first, so an operation that refers to a service cannot
    // outlive it. Keep it below the services.
    OperationTable table;

    Host() {
        auto backend = std::make_unique<fakes::RecordingOpener>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        opener_backend = backend.get();
        opener = std::make_unique<services::UrlOpeningService>(std::move(backend));
        // Just the program name and no link, which is why deep_link.current answers null on a
        // fresh Host.
        const std::vector<std::string> arguments = {"orvanta-desktop"};
        const ServiceContext context{record(), arguments};
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(shell.initialise(context).ok());
        EXPECT_TRUE(opener->initialise(context).ok());
        EXPECT_TRUE(deep_links.initialise(context).ok());
        add_application_operations(table, "test toolkit 1.0");
        shell.add_page_operations(table);
        opener->add_page_operations(table);
        deep_links.add_page_operations(table);
    }

    // Makes one call the way a page would and returns the decoded reply. Without a document the
    // caller carries a null address, and the table below expects such a caller to be refused.
    Json call(std::string_view operation, std::string_view args, std::optional<std::string> document) {
        std::optional<url::Url> parsed;
        if (document) parsed = fakes::parse_url(*document);
        // The caller points into the local optional, so that must stay alive until
        // handle_page_call has returned.
        const permissions::Caller caller{"main", "main", parsed ? &*parsed : nullptr};
        // The reply is encoded and parsed again, so the tests compare what would be sent and do
        // not depend on the order of its keys.
        return Json::parse(encode_reply(handle_page_call(table, app, record(), operation, args, caller, DOCUMENT)));
    }
};

std::string own_page() { return std::string(settings::APP_ORIGIN) + "/projeler"; }

TEST(PageCalls, CheckedBeforeTheOperationAndAnsweredInOneShape) {
    // The bare product domain is a different host from the application's own, and sharing a parent
    // domain earns no grant: even app.name is refused from here.
    const std::string remote = "https://" + std::string(settings::PRODUCT_DOMAIN) + "/";
    struct Case {
        std::string operation;
        std::string args;
        std::optional<std::string> document;
        Json reply;
        std::vector<std::string> opened;  // by either path to the default handler
    };
    // Shared by rows with broken arguments, with valid ones and with no document. The identical
    // reply shows that permission is decided before the arguments are read.
    const Json not_allowed_open = {{"error", {{"code", "not-allowed"}, {"message", "not allowed: opener.open_url"}}}};
    // The two ways to open an address differ in their refusals: opener.open_url answers
    // "not-allowed" outside its scope, shell.open answers "validation" when its validator rejects
    // the text. An operation that succeeds without a value still replies, with a null result. In
    // the expected values, a braced list of pairs that begin with a string becomes a JSON object.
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
        // The service's backend and the application's opener record separately. Joining the lists
        // lets a row state just that the address went out once, and an empty expectation covers
        // both.
        std::vector<std::string> opened = host.opener_backend->opened;
        opened.insert(opened.end(), host.app.opener_service.opened.begin(), host.app.opener_service.opened.end());
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(PageCalls, OpenFailureIsFailedWithTheServiceDescription) {
    Host host;
    // Both openers are made to fail because the two operations under test do not share one.
    host.opener_backend->open_failure = "no handler for https";
    host.app.opener_service.open_failure = "no handler for https";
    for (const char* operation : {"opener.open_url", "shell.open"}) {
        // The code "failed" sets this apart from the refusals: the call passed its checks and the
        // opening itself went wrong. The opener's text arrives unchanged as the message.
        EXPECT_EQ(host.call(operation, R"({"url": "https://example.org/"})", own_page()),
                  (Json{{"error", {{"code", "failed"}, {"message", "no handler for https"}}}}))
            << operation;
    }
}

TEST(PageCalls, CurrentDeepLinkOfTheCommandLine) {
    Host host;
    const std::vector<std::string> arguments = {"orvanta-desktop", "orvanta://projeler/42?tab=notes"};
    // Initialises the service a second time, over the empty state from Host's constructor. The
    // page command was registered before that and still has to report the new link.
    ASSERT_TRUE(host.deep_links.initialise(ServiceContext{record(), arguments}).ok());
    EXPECT_EQ(host.call("deep_link.current", "{}", own_page()),
              (Json{{"result", {"orvanta://projeler/42?tab=notes"}}}));
}

TEST(PageCalls, ArgumentsNestedTooDeeplyAreRefusedBeforeAnythingCopiesThem) {
    // Deep enough that a recursive copy or print would run off the stack of the thread.
    const std::size_t levels = 200000;
    // Built as text by appending brackets, so that the test itself does not need to hold a deeply
    // nested Json value.
    std::string deep = R"({"event": "demo:deep", "payload": )";
    deep.append(levels, '[');
    deep.append(levels, ']');
    deep += "}";
    // Objects count like arrays. The outer brace plus MAX_ARGUMENT_DEPTH inner ones make one level
    // more than is allowed, the smallest excess possible.
    std::string nested_object = "{";
    for (std::size_t i = 0; i < MAX_ARGUMENT_DEPTH; ++i) nested_object += R"("a": {)";
    nested_object += std::string(MAX_ARGUMENT_DEPTH, '}') + "}";

    Host host;
    EventHub hub;
    // Host does not register the event operations itself; without this call event.emit would not
    // be in the table.
    add_event_operations(host.table, hub);
    const Json too_deep = {{"error",
                            {{"code", "invalid-argument"},
                             {"message", "the arguments nest deeper than " + std::to_string(MAX_ARGUMENT_DEPTH) +
                                             " levels"}}}};
    EXPECT_EQ(host.call("event.emit", deep, own_page()), too_deep);
    EXPECT_EQ(host.call("event.emit", nested_object, own_page()), too_deep);
    // a refused caller still learns nothing from its arguments
    EXPECT_EQ(host.call("event.emit", deep, "https://example.org/")["error"]["code"], "not-allowed");
    // at the bound exactly (the object itself is the first level) it runs
    std::string at_bound = R"({"event": "demo:deep", "payload": )";
    at_bound.append(MAX_ARGUMENT_DEPTH - 1, '[');
    at_bound.append(MAX_ARGUMENT_DEPTH - 1, ']');
    at_bound += "}";
    // Nobody listens on this hub, so the null result also shows that emitting without a listener
    // is not an error.
    EXPECT_EQ(host.call("event.emit", at_bound, own_page()), (Json{{"result", nullptr}}));
}

TEST(PageCalls, NestingIsMeasuredOutsideStrings) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool within;
    };
    // In the nested example the object is level 1, its array 2, the inner object 3 and the empty
    // array 4, so a limit of 4 holds and 3 does not. Brackets inside a string, key or value, add
    // nothing.
    const std::vector<Case> cases = {
        {"1", 0, true},
        {"[]", 0, false},
        {"[]", 1, true},
        {R"({"a": [1, {"b": []}]})", 4, true},
        {R"({"a": [1, {"b": []}]})", 3, false},
        {R"("[[[[[[[[")", 0, true},
        {R"({"[[[": "{{{{"})", 1, true},
        {"[[[[", 3, false},  // unfinished, but too deep before it ends
        {"not json", 0, true},  // not too deep; the parse that follows refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nests_within(c.text, c.limit), c.within);
    }
}

TEST(Events, ListenersBelongToTheirDocumentAndEventsWaitForIt) {
    EventHub hub;
    std::vector<std::string> ready;
    // The callback gets only the document's name; the event itself waits in the hub until take is
    // called for that document.
    hub.on_ready([&](std::string_view document) { ready.emplace_back(document); });

    std::vector<Json> host_heard;
    hub.listen_host("demo:ping", [&](const Json& payload) { host_heard.push_back(payload); });
    const auto top = *hub.listen_page("main", "doc-top", "demo:ping");
    const auto frame = *hub.listen_page("main", "doc-frame", "demo:ping");
    const auto other = *hub.listen_page("other", "doc-other", "demo:ping");
    ASSERT_TRUE(hub.listen_page("main", "doc-top", "demo:else"));

    // Holds what could break a transport by lines or by script: a closing script tag, the U+2028
    // line separator, both quotes, a backslash and a line feed, along with an integer, a fraction
    // and a null.
    const Json payload = {{"text", "</script>\u2028\"'\\\n"}, {"n", {1, 2.5, nullptr}}};
    // Without a target window the event goes to the listeners of all windows. Naming "other" in
    // the next call narrows the pages to that window, yet the host listener still hears it.
    hub.emit("demo:ping", std::nullopt, payload);
    hub.emit("demo:ping", std::string_view("other"), 7);
    hub.emit_to_document("doc-frame", "demo:ping", "the frame's own");
    hub.emit_to_document("doc-frame", "demo:else", "no listener of that name there");
    EXPECT_EQ(host_heard, (std::vector<Json>{payload, 7})) << "a document's own events are not the host's";
    // One notice for each queued event, even when the document already has some waiting: three
    // from the broadcast, one from the window, one from the document. The last emit adds none,
    // because doc-frame has no listener for that name.
    EXPECT_EQ(ready, (std::vector<std::string>{"doc-top", "doc-frame", "doc-other", "doc-other", "doc-frame"}));

    // Taking empties the document's queue, so each use of this helper sees just what arrived since
    // the one before.
    const auto taken = [&](std::string_view document) {
        std::vector<Json> details;
        for (const std::string& text : hub.take(document)) {
            // one line of ASCII: it travels as a line of the events reply
            for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x80) << text;
            details.push_back(Json::parse(text));
        }
        return details;
    };
    EXPECT_EQ(taken("doc-top"), (std::vector<Json>{{{"event", "demo:ping"}, {"id", top}, {"payload", payload}}}));
    EXPECT_EQ(taken("doc-frame"), (std::vector<Json>{{{"event", "demo:ping"}, {"id", frame}, {"payload", payload}},
                                                     {{"event", "demo:ping"}, {"id", frame}, {"payload", "the frame's own"}}}));
    EXPECT_EQ(taken("doc-other"), (std::vector<Json>{{{"event", "demo:ping"}, {"id", other}, {"payload", payload}},
                                                     {{"event", "demo:ping"}, {"id", other}, {"payload", 7}}}));
    EXPECT_TRUE(taken("doc-top").empty()) << "taken once";

    EXPECT_FALSE(hub.unlisten_page("doc-top", frame)) << "another document's listener, in the same window";
    EXPECT_TRUE(hub.unlisten_page("doc-frame", frame));
    hub.emit("demo:ping", std::nullopt, 1);
    // The document is dropped while event 1 still waits for it, which is what the next check
    // relies on.
    hub.drop_document("doc-top");
    EXPECT_TRUE(taken("doc-top").empty()) << "what a gone document had not taken goes with it";
    EXPECT_TRUE(taken("doc-frame").empty()) << "unlistened";
    hub.emit("demo:ping", std::nullopt, 2);
    EXPECT_TRUE(taken("doc-top").empty()) << "its listeners went too";
    // Events 1 and 2, both sent since doc-other last took its own; unlistening and dropping
    // elsewhere did not touch it.
    EXPECT_EQ(taken("doc-other").size(), 2u);
}

TEST(Events, WhatADocumentHasNotTakenIsBounded) {
    // At most three waiting events and 1000 bytes for a document; the other limits keep their
    // defaults.
    EventHub hub(EventLimits{3, 1000});
    ASSERT_TRUE(hub.listen_page("main", "doc", "demo:ping"));
    for (int i = 0; i < 10; ++i) hub.emit("demo:ping", std::nullopt, i);
    std::vector<std::string> first = hub.take("doc");
    ASSERT_EQ(first.size(), 3u) << "the oldest are kept, later ones dropped";
    // Payloads 0, 1 and 2 were kept out of 0 to 9, so a full queue turns new events away and does
    // not push out old ones.
    EXPECT_EQ(Json::parse(first[2])["payload"], 2);
    hub.emit("demo:ping", std::nullopt, std::string(2000, 'x'));
    EXPECT_TRUE(hub.take("doc").empty()) << "larger than the byte bound on its own";
    // Two details of a little over 400 bytes fit into 1000, a third would pass 1200. The count
    // limit of three is not what stops it.
    hub.emit("demo:ping", std::nullopt, std::string(400, 'x'));
    hub.emit("demo:ping", std::nullopt, std::string(400, 'x'));
    hub.emit("demo:ping", std::nullopt, std::string(400, 'x'));
    EXPECT_EQ(hub.take("doc").size(), 2u) << "the bytes together";
}

TEST(Events, WaitingEventsAreBoundedPerWindowAndForTheShell) {
    // Many documents, each within its own bound, cannot hold more than their window or
    // the shell may: one event's detail is about 140 bytes here.
    EventLimits limits;
    // A document may hold as much as its whole window, so a single one can use up the window's
    // share and leave its neighbours nothing.
    limits.waiting_bytes = 1000;
    limits.waiting_bytes_per_window = 1000;
    limits.waiting_bytes_per_process = 1500;
    EventHub hub(limits);
    for (const char* document : {"a1", "a2", "a3"}) ASSERT_TRUE(hub.listen_page("a", document, "demo:ping"));
    for (const char* document : {"b1", "b2"}) ASSERT_TRUE(hub.listen_page("b", document, "demo:ping"));
    const Json payload = std::string(100, 'x');
    const auto flood = [&](std::initializer_list<const char*> documents) {
        for (const char* document : documents) {
            for (int i = 0; i < 10; ++i) hub.emit_to_document(document, "demo:ping", payload);
        }
    };
    // At about 140 bytes each, seven details fit into 1000, so a1 fills window a and what is sent
    // to a2 is dropped on arrival, not kept for later.
    flood({"a1", "a2"});
    const std::size_t a1 = hub.take("a1").size();
    EXPECT_GT(a1, 4u);
    EXPECT_TRUE(hub.take("a2").empty()) << "the window's bound was met by a1";
    // Taking a1's events gave their bytes back, so a2 can now fill the window with about 980. That
    // leaves some 520 of the 1500 for b1, room for three, and then too little for even one to b2.
    flood({"a2", "b1", "b2"});
    const std::size_t b1 = hub.take("b1").size();
    EXPECT_GT(b1, 0u);
    EXPECT_LT(b1, a1) << "the shell's bound, met by a2 and b1 together";
    EXPECT_TRUE(hub.take("b2").empty());
    // Window a is still full of what a2 has not taken. Dropping a2 must return those bytes to the
    // window and the shell, or the event for a3 would be lost.
    hub.drop_document("a2");
    hub.emit_to_document("a3", "demo:ping", payload);
    EXPECT_EQ(hub.take("a3").size(), 1u) << "room again once a document went";
}

TEST(Events, ListenersAreBoundedPerDocumentWindowAndShell) {
    EventLimits limits;
    limits.listeners_per_document = 2;
    limits.listeners_per_window = 3;
    limits.listeners_per_process = 4;
    EventHub hub(limits);
    struct Case {
        const char* window;
        const char* document;
        bool kept;
    };
    // The order matters, since the rows add up. The second d2 is refused with one listener in its
    // document but three in its window; d4 is refused with one in its window but four in all.
    // Listening twice for the same name counts twice.
    const Case cases[] = {
        {"main", "d1", true}, {"main", "d1", true}, {"main", "d1", false},  // the document's bound
        {"main", "d2", true}, {"main", "d2", false},                        // the window's
        {"other", "d3", true}, {"other", "d4", false},                      // the shell's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.document);
        EXPECT_EQ(hub.listen_page(c.window, c.document, "demo:ping").ok(), c.kept);
    }
    // Frees two of the four places at once, as d1 held two listeners.
    hub.drop_document("d1");
    EXPECT_TRUE(hub.listen_page("other", "d4", "demo:ping")) << "room again once a document went";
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
    EventHub hub;
    deep_links.listen_to_events(hub);
    // Entries are judged one by one: the https address and the number are left out and the rest
    // still arrives. "orvanta:x" shows that the scheme decides, with or without slashes.
    hub.emit(services::DEEP_LINK_ARRIVAL_EVENT, std::nullopt,
             Json{"orvanta://projeler/1", "https://example.org/", 5, "orvanta:x"});
    // No entry survives here, so the callback is not run at all, not even with an empty list. The
    // next payload is a bare text and not a list, and is ignored although the link in it would
    // match.
    hub.emit(services::DEEP_LINK_ARRIVAL_EVENT, std::nullopt, Json{"mailto:a@b.c"});
    hub.emit(services::DEEP_LINK_ARRIVAL_EVENT, std::nullopt, "orvanta://projeler/2");
    EXPECT_EQ(arrivals, (std::vector<std::vector<std::string>>{{"orvanta://projeler/1", "orvanta:x"}}));
}

TEST(Events, NamesLettersDigitsAndFewMarks) {
    for (const char* name : {"a", "deep-link:arrival", "demo/other_1.x", "A9"}) EXPECT_TRUE(is_valid_event_name(name));
    // The accented letter is refused because letters means ASCII here. The quote, the blank, the
    // line feed and the semicolon are kept out of names as well, and so is the empty name.
    for (const char* name : {"", "a b", "a\"b", "a\nb", "é", "a;b"}) EXPECT_FALSE(is_valid_event_name(name)) << name;
    EXPECT_TRUE(is_valid_event_name(std::string(MAX_EVENT_NAME, 'a')));
    EXPECT_FALSE(is_valid_event_name(std::string(MAX_EVENT_NAME + 1, 'a'))) << "a listener keeps its name";
}

}  // namespace
}  // namespace orvanta::toolkit::ops
