#include "toolkit/ops/events.h"

#include <algorithm>

#include "toolkit/ops/page_calls.h"

namespace orvanta::toolkit::ops {

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_' || c == '.';
    });
}

void EventHub::listen_host(std::string event, HostListener listener) {
    host_.emplace(std::move(event), std::move(listener));
}

std::uint64_t EventHub::listen_page(std::string window, std::string document, std::string event) {
    const std::uint64_t id = next_id_++;
    pages_.push_back({id, std::move(window), std::move(document), std::move(event)});
    return id;
}

bool EventHub::unlisten_page(std::string_view document, std::uint64_t id) {
    const auto it = std::find_if(pages_.begin(), pages_.end(),
                                 [&](const PageListener& l) { return l.id == id && l.document == document; });
    if (it == pages_.end()) return false;
    pages_.erase(it);
    return true;
}

void EventHub::drop_document(std::string_view document) {
    std::erase_if(pages_, [&](const PageListener& l) { return l.document == document; });
    if (const auto it = waiting_.find(document); it != waiting_.end()) waiting_.erase(it);
}

void EventHub::deliver(const PageListener& listener, std::string_view event, const nlohmann::json& payload) {
    const nlohmann::json detail = {{"event", std::string(event)}, {"id", listener.id}, {"payload", payload}};
    // ASCII only, no indentation: one line, whatever the payload holds.
    std::string text = detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    Waiting& waiting = waiting_[listener.document];
    if (waiting.details.size() >= limits_.waiting_events || text.size() > limits_.waiting_bytes ||
        waiting.bytes > limits_.waiting_bytes - text.size()) {
        return;
    }
    waiting.bytes += text.size();
    waiting.details.push_back(std::move(text));
    if (ready_) ready_(listener.document);
}

void EventHub::emit(std::string_view event, std::optional<std::string_view> target, const nlohmann::json& payload) {
    // Copies: a listener may listen or emit in turn.
    std::vector<HostListener> host;
    for (auto [it, end] = host_.equal_range(event); it != end; ++it) host.push_back(it->second);
    std::vector<PageListener> pages;
    for (const PageListener& listener : pages_) {
        if (listener.event == event && (!target || listener.window == *target)) pages.push_back(listener);
    }
    for (const HostListener& listener : host) listener(payload);
    for (const PageListener& listener : pages) deliver(listener, event, payload);
}

void EventHub::emit_to_document(std::string_view document, std::string_view event, const nlohmann::json& payload) {
    std::vector<PageListener> pages;
    for (const PageListener& listener : pages_) {
        if (listener.event == event && listener.document == document) pages.push_back(listener);
    }
    for (const PageListener& listener : pages) deliver(listener, event, payload);
}

std::vector<std::string> EventHub::take(std::string_view document) {
    const auto it = waiting_.find(document);
    if (it == waiting_.end()) return {};
    std::vector<std::string> details(std::make_move_iterator(it->second.details.begin()),
                                     std::make_move_iterator(it->second.details.end()));
    waiting_.erase(it);
    return details;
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
        return Json(events->listen_page(std::string(c.window), std::string(c.document), *event));
    });
    table.add("event.unlisten", [events](const CallContext& c, const Json& args) -> CallResult {
        if (!args.contains("id") || !args["id"].is_number_unsigned()) {
            return invalid_argument("the argument \"id\" must be a listener number");
        }
        if (!events->unlisten_page(c.document, args["id"].get<std::uint64_t>())) {
            return CallError{std::string(FAILED), "no such listener in this document"};
        }
        return Json(nullptr);
    });
    table.add("event.emit", [events](const CallContext&, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        events->emit(*event, std::nullopt, args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
    table.add("event.emit_to", [events](const CallContext&, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        auto target = text_argument(args, "target");
        if (!target) return invalid_argument(target.error().description);
        events->emit(*event, *target, args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
}

}  // namespace orvanta::toolkit::ops
