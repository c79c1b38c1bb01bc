// The page channel's host side: a call's operation name, argument text and caller as fuzz
// input, checked and run against the real permission set and the services' page commands.
// A caller that is not one of the application's own pages is never allowed anything and
// learns nothing; every reply has one shape; the system opener only ever gets web addresses;
// arguments of any nesting are answered, those nested past the bound with invalid-argument,
// and never end the process (events copy and print their payload).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/build_settings.h"
#include "config/embedded_config.h"
#include "fuzz_support.h"
#include "services/services.h"
#include "toolkit/ops/events.h"
#include "toolkit/ops/page_calls.h"

using namespace orvanta;
using Json = nlohmann::json;

namespace {

class NoWindowApplication final : public toolkit::Application {
public:
    fuzz::RecordingOpener opener_service;
    class : public toolkit::DeepLinks {
    public:
        Result<std::vector<url::Url>> current() override { return std::vector<url::Url>{}; }
        void on_arrival(ArrivalListener) override {}
    } deep_link_service;
    const config::EmbeddedConfig& config() const override { return fuzz::embedded_record(); }
    Status create_window(toolkit::WindowDescription) override { return make_error("no windows here"); }
    toolkit::Window* find_window(std::string_view) override { return nullptr; }
    Status install_menu(const toolkit::MenuBar&) override { return {}; }
    void on_menu_event(MenuHandler) override {}
    toolkit::Opener& opener() override { return opener_service; }
    toolkit::DeepLinks& deep_links() override { return deep_link_service; }
    void run_later(std::chrono::milliseconds, std::function<void()>) override {}
};

// The services as start-up registers them, built once.
struct Host {
    config::EmbeddedConfig config;
    NoWindowApplication app;
    fuzz::RecordingOpener* backend = nullptr;
    services::ShellService shell;
    std::unique_ptr<services::UrlOpeningService> opener;
    services::DeepLinkService deep_links;
    toolkit::ops::EventHub events;
    toolkit::ops::OperationTable table;

    Host() {
        config = fuzz::embedded_record();
        auto recording = std::make_unique<fuzz::RecordingOpener>();
        backend = recording.get();
        opener = std::make_unique<services::UrlOpeningService>(std::move(recording));
        const std::vector<std::string> arguments = {"orvanta-desktop"};
        const toolkit::ServiceContext context{config, arguments};
        fuzz::require(shell.initialise(context).ok() && opener->initialise(context).ok() &&
                          deep_links.initialise(context).ok(),
                      "a service does not start");
        toolkit::ops::add_application_operations(table, "fuzz toolkit");
        shell.add_page_operations(table);
        opener->add_page_operations(table);
        deep_links.add_page_operations(table);
        toolkit::ops::add_event_operations(table, events);
        deep_links.listen_to_events(events);
        // A listener of every document the fuzzer may name, so that an emitted payload is
        // copied and printed for delivery.
        for (const char* name : {"a", "demo", "menu", "deep-link:arrival"}) {
            fuzz::require(events.listen_page("main", std::string(DOCUMENT), name).ok(),
                          "a listener of the set-up was refused", name);
        }
    }

    static constexpr std::string_view DOCUMENT = "0123456789abcdef0123456789abcdef";
};

// How deep the JSON text nests, counted by hand outside strings (not with the code checked).
std::size_t nesting(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Splits at NUL bytes: operation, arguments, document address, window label.
std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && out.size() < 4) {
            out.emplace_back();
        } else {
            out.back().push_back(static_cast<char>(data[i]));
        }
    }
    out.resize(4);
    return out;
}

bool own_page(const url::Url& document, const config::EmbeddedConfig& config) {
    // Written out, not config::is_own_page: the oracle must not share the code it checks.
    return document.origin() == settings::APP_ORIGIN || document.scheme() == config.content_scheme;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host host;
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::vector<std::string> part = fields(data + 1, size - 1);
    const std::string& operation = part[0];
    const std::string& args = part[1];

    std::optional<url::Url> document;
    if (flags & 1) {
        if (Result<url::Url> parsed = url::parse(part[2])) document = std::move(parsed).value();
    } else if (flags & 2) {
        // An own page's address with fuzzed path and query, so that the fuzzer need not find
        // the origin by itself.
        if (Result<url::Url> parsed = url::parse(part[2], std::string(settings::APP_ORIGIN) + "/")) {
            document = std::move(parsed).value();
        }
    }
    const std::string window = (flags & 4) ? part[3] : "main";
    const std::string webview = (flags & 8) ? part[3] : "main";
    const permissions::Caller caller{window, webview, document ? &*document : nullptr};

    host.backend->opened.clear();
    host.app.opener_service.opened.clear();
    const toolkit::ops::CallResult result =
        toolkit::ops::handle_page_call(host.table, host.app, host.config, operation, args, caller, Host::DOCUMENT);
    // Nothing waits for a page to take it between inputs.
    (void)host.events.take(Host::DOCUMENT);
    const std::string reply = toolkit::ops::encode_reply(result);

    const Json parsed_reply = Json::parse(reply, nullptr, false);
    fuzz::require(!parsed_reply.is_discarded() && parsed_reply.is_object() && parsed_reply.size() == 1 &&
                      (parsed_reply.contains("result") || parsed_reply.contains("error")),
                  "reply is not one JSON object of one shape", reply);

    const bool own = document && own_page(*document, host.config);
    if (!own) {
        const Json refused = {{"error", {{"code", "not-allowed"}, {"message", "not allowed: " + operation}}}};
        // The reply's message may have had bytes that are not UTF-8 replaced: compare the code and
        // that it ran nothing, and the whole reply when the name is plain ASCII.
        fuzz::require(!result.ok() && result.error().code == toolkit::ops::NOT_ALLOWED,
                      "a caller that is not an own page was allowed", operation);
        if (fuzz::is_ascii(operation)) {
            fuzz::require(parsed_reply == refused, "a refused caller got another answer", reply);
        }
        fuzz::require(host.backend->opened.empty() && host.app.opener_service.opened.empty(),
                      "a refused caller reached the system opener", operation);
    }
    if (nesting(args) > toolkit::ops::MAX_ARGUMENT_DEPTH) {
        // Refused, or allowed and then turned down for its arguments: never run.
        fuzz::require(!result.ok() && (result.error().code == toolkit::ops::INVALID_ARGUMENT ||
                                       result.error().code == toolkit::ops::NOT_ALLOWED),
                      "arguments nested past the bound were run", args.substr(0, 200));
    }
    std::vector<std::string> opened = host.backend->opened;
    opened.insert(opened.end(), host.app.opener_service.opened.begin(), host.app.opener_service.opened.end());
    for (const std::string& address : opened) {
        fuzz::require(address.starts_with("https://") || address.starts_with("http://") ||
                          address.starts_with("mailto:") || address.starts_with("tel:"),
                      "the opener got an address of another scheme", address);
    }
    return 0;
}
