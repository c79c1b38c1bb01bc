#include "toolkit/ops/events.h"

#include <algorithm>

#include "common/json_string.h"
#include "toolkit/ops/page_calls.h"

namespace orvanta::toolkit::ops {

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_' || c == '.';
    });
}

EventHub::EventHub(std::vector<std::string> own_origins) : own_origins_(std::move(own_origins)) {}

void EventHub::listen_host(std::string event, HostListener listener) {
    host_.emplace(std::move(event), std::move(listener));
}

std::uint64_t EventHub::listen_page(std::string window, std::string event) {
    const std::uint64_t id = next_id_++;
    pages_.push_back({id, std::move(window), std::move(event)});
    return id;
}

bool EventHub::unlisten_page(std::string_view window, std::uint64_t id) {
    const auto it = std::find_if(pages_.begin(), pages_.end(),
                                 [&](const PageListener& l) { return l.id == id && l.window == window; });
    if (it == pages_.end()) return false;
    pages_.erase(it);
    return true;
}

void EventHub::drop_page_listeners(std::string_view window) {
    std::erase_if(pages_, [&](const PageListener& l) { return l.window == window; });
}

std::string EventHub::delivery_script(std::string_view event, std::uint64_t id, const nlohmann::json& payload) const {
    const nlohmann::json detail = {{"event", std::string(event)}, {"id", id}, {"payload", payload}};
    // ASCII-only JSON is a JavaScript expression whatever the payload holds.
    const std::string detail_text = detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    std::string origins = "[";
    for (const std::string& origin : own_origins_) {
        if (origins.size() > 1) origins += ", ";
        origins += json_string_literal(origin);
    }
    origins += "]";
    // The script runs in whatever document the window shows when it arrives: it checks
    // that this is still one of the application's own before it hands anything over.
    return "(function () {\n  if (" + origins + ".indexOf(self.origin) < 0) return;\n  window.dispatchEvent(new CustomEvent(" +
           json_string_literal(PAGE_EVENT_TYPE) + ", {detail: " + detail_text + "}));\n})();";
}

void EventHub::emit(Application& app, std::string_view event, std::optional<std::string_view> target,
                    const nlohmann::json& payload) {
    // Copies: a listener may listen or emit in turn.
    std::vector<HostListener> host;
    for (auto [it, end] = host_.equal_range(event); it != end; ++it) host.push_back(it->second);
    std::vector<PageListener> pages;
    for (const PageListener& listener : pages_) {
        if (listener.event == event && (!target || listener.window == *target)) pages.push_back(listener);
    }
    for (const HostListener& listener : host) listener(payload);
    for (const PageListener& listener : pages) {
        if (Window* window = app.find_window(listener.window)) {
            (void)window->webview().evaluate_script(delivery_script(event, listener.id, payload));
        }
    }
}

}  // namespace orvanta::toolkit::ops

namespace orvanta::toolkit::ops {
namespace {

Result<std::string> event_argument(const Json& args, std::string_view name) {
    auto text = text_argument(args, name);
    if (!text) return text;
    if (!is_valid_event_name(*text)) {
        return make_error("the event name may hold only letters, digits and - / : _ .");
    }
    return text;
}

}  // namespace

void add_event_operations(OperationTable& table, EventHub& hub) {
    EventHub* events = &hub;
    table.add("event.listen", [events](const CallContext& c, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        return Json(events->listen_page(std::string(c.window), *event));
    });
    table.add("event.unlisten", [events](const CallContext& c, const Json& args) -> CallResult {
        if (!args.contains("id") || !args["id"].is_number_unsigned()) {
            return invalid_argument("the argument \"id\" must be a listener number");
        }
        if (!events->unlisten_page(c.window, args["id"].get<std::uint64_t>())) {
            return CallError{std::string(FAILED), "no such listener in this window"};
        }
        return Json(nullptr);
    });
    table.add("event.emit", [events](const CallContext& c, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        events->emit(c.app, *event, std::nullopt, args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
    table.add("event.emit_to", [events](const CallContext& c, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        auto target = text_argument(args, "target");
        if (!target) return invalid_argument(target.error().description);
        events->emit(c.app, *event, *target, args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
}

}  // namespace orvanta::toolkit::ops
