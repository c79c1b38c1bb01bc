/*
 * Lets pages and the shell open outside addresses and receive deep links. Both open commands read
 * the url argument, check the address and only then call an opener; they differ in the check, one
 * using a configured pattern and the other the scope of the call. The deep-link service takes its
 * schemes from the settings at initialisation, then filters both the start-up argument and later
 * host events by them. Listeners are called with its mutex released.
 */
#include "services/services.h"

#include <algorithm>
#include <regex>

#include "permissions/check.h"
#include "services/link_scripts.h"

namespace orvanta::services {
namespace {

// Schemes as a URL serialises them: an ASCII letter, then letters, digits, "+", "-", ".".
bool is_valid_scheme(std::string_view scheme) {
    // Upper case is refused because configured schemes are later compared as exact text with
    // parsed ones. "Orvanta:" fails on its first letter, and the empty test comes first so that
    // scheme[0] exists.
    if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

Status ShellService::initialise(const toolkit::ServiceContext& context) {
    const auto& section = context.config.plugins.shell;
    // Without a settings section the validator stays empty, which makes shell.open refuse every
    // address.
    if (!section) return {};
    try {
        // Compiled only so that a bad pattern throws here and fails initialisation; the object is
        // dropped and the pattern's text is what gets stored.
        std::regex check(section->open_validator);
        (void)check;
    } catch (const std::regex_error& e) {
        return make_error("open validator is not a regular expression: " +
                          std::string(e.what()));
    }
    open_validator_ = section->open_validator;
    return {};
}

std::vector<std::string_view> ShellService::page_scripts() const { return {LINK_SCRIPT_SHELL}; }

void ShellService::add_page_operations(toolkit::ops::OperationTable& table) {
    using namespace toolkit::ops;
    table.add("shell.open", [this](const CallContext& context, const Json& args) -> CallResult {
        auto address = text_argument(args, "url");
        if (!address) return invalid_argument(address.error().description);
        // An empty validator refuses the address without being tried as a pattern.
        if (open_validator_.empty() || !permissions::validator_allows(open_validator_, *address)) {
            return CallError{std::string(VALIDATION), "the address does not pass the open validator"};
        }
        if (Status opened = context.app.opener().open_with_default_handler(*address); !opened) {
            return CallError{std::string(FAILED), opened.error().description};
        }
        return Json(nullptr);
    });
}

UrlOpeningService::UrlOpeningService(std::unique_ptr<toolkit::Opener> backend)
    : backend_(std::move(backend)) {}

Status UrlOpeningService::initialise(const toolkit::ServiceContext&) {
    // The other methods use backend_ without a check, so this has to succeed before they open or
    // reveal anything.
    if (!backend_) return make_error("URL-opening service has no backend for this platform");
    return {};
}

Status UrlOpeningService::open_with_default_handler(std::string_view address) {
    return backend_->open_with_default_handler(address);
}

void UrlOpeningService::reveal_in_folder(std::vector<std::string> paths, RevealDone done) {
    backend_->reveal_in_folder(std::move(paths), std::move(done));
}

std::vector<std::string_view> UrlOpeningService::page_scripts() const { return {LINK_SCRIPT_OPENER}; }

void UrlOpeningService::add_page_operations(toolkit::ops::OperationTable& table) {
    using namespace toolkit::ops;
    table.add("opener.open_url", [this](const CallContext& context, const Json& args) -> CallResult {
        auto address = text_argument(args, "url");
        if (!address) return invalid_argument(address.error().description);
        // A call that carries no scope is refused just like one whose scope does not match.
        if (!context.scope || !permissions::scope_allows(*context.scope, *address)) {
            return CallError{std::string(NOT_ALLOWED), "the address is outside the allowed scope"};
        }
        if (Status opened = open_with_default_handler(*address); !opened) {
            return CallError{std::string(FAILED), opened.error().description};
        }
        return Json(nullptr);
    });
}

std::optional<url::Url> deep_link_from_arguments(std::span<const std::string> arguments,
                                                 std::span<const std::string> schemes) {
    // The program path counts as the first argument, so a start with one link has size 2; a start
    // with no link or with further arguments gives none.
    if (arguments.size() != 2) return std::nullopt;
    auto parsed = url::parse(arguments[1]);
    if (!parsed) return std::nullopt;
    const bool configured =
        std::find(schemes.begin(), schemes.end(), parsed->scheme()) != schemes.end();
    if (!configured) return std::nullopt;
    return std::move(parsed).value();
}

Status DeepLinkService::initialise(const toolkit::ServiceContext& context) {
    std::vector<std::string> schemes;
    if (const auto& section = context.config.plugins.deep_link) {
        for (const auto& scheme : section->desktop_schemes) {
            // One bad scheme fails the whole initialisation. The list is local until the end, so
            // schemes_ is not left half filled.
            if (!is_valid_scheme(scheme)) {
                return make_error("invalid desktop scheme \"" + scheme + "\" in its settings");
            }
            schemes.push_back(scheme);
        }
    }
    std::vector<url::Url> links;
    if (auto link = deep_link_from_arguments(context.arguments, schemes)) {
        links.push_back(std::move(*link));
    }
    {
        // The block ends the lock before announce, which takes the same non-recursive mutex and
        // would otherwise deadlock.
        std::lock_guard lock(mutex_);
        schemes_ = std::move(schemes);
        current_ = links;
    }
    // Nobody listens yet at initialisation; the shell reads these through current().
    if (!links.empty()) announce(links);
    return {};
}

Result<std::vector<url::Url>> DeepLinkService::current() {
    std::lock_guard lock(mutex_);
    return current_;
}

void DeepLinkService::on_arrival(ArrivalListener listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void DeepLinkService::add_page_operations(toolkit::ops::OperationTable& table) {
    using namespace toolkit::ops;
    table.add("deep_link.current", [this](const CallContext&, const Json&) -> CallResult {
        auto links = current();
        if (!links) return CallError{std::string(FAILED), links.error().description};
        if (links->empty()) return Json(nullptr);
        Json hrefs = Json::array();
        for (const url::Url& link : *links) hrefs.push_back(link.href());
        return hrefs;
    });
}

void DeepLinkService::listen_to_events(toolkit::ops::EventHub& events) {
    events.listen_host(std::string(DEEP_LINK_ARRIVAL_EVENT), [this](const nlohmann::json& payload) {
        if (!payload.is_array()) return;
        std::vector<std::string> schemes;
        {
            std::lock_guard lock(mutex_);
            // A copy, so that parsing runs without the lock and announce can take it.
            schemes = schemes_;
        }
        std::vector<url::Url> links;
        for (const auto& item : payload) {
            if (!item.is_string()) continue;
            auto parsed = url::parse(item.get<std::string>());
            // Items that do not parse or have another scheme are dropped one by one; the rest
            // still arrive. current_ is not changed here.
            if (parsed && std::find(schemes.begin(), schemes.end(), parsed->scheme()) != schemes.end()) {
                links.push_back(std::move(parsed).value());
            }
        }
        if (!links.empty()) announce(links);
    });
}

void DeepLinkService::announce(const std::vector<url::Url>& links) {
    std::vector<ArrivalListener> listeners;
    {
        std::lock_guard lock(mutex_);
        // Works on a snapshot: a listener registered during this round is first called in the next
        // one.
        listeners = listeners_;
    }
    // Called without the lock, so a listener may register another or query current().
    for (const auto& listener : listeners) listener(links);
}

}  // namespace orvanta::services
