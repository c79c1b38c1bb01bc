/*
 * Passes named events to host callbacks and to listeners in pages, and offers this to pages as
 * four operations. Host callbacks run directly during an emit, while a page's event is written as
 * JSON text into its document's queue, announced through the ready callback and later collected
 * with take(). The byte counts per document, window and process must change together with the
 * queues, because they decide whether a further event is kept or dropped.
 */
#include "toolkit/ops/events.h"

#include <algorithm>

#include "toolkit/ops/page_calls.h"

namespace orvanta::toolkit::ops {

// Works on single bytes, so letters outside ASCII are refused. A name of 256 bytes passes and one
// of 257 does not.
bool is_valid_event_name(std::string_view name) {
    return !name.empty() && name.size() <= MAX_EVENT_NAME && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_' || c == '.';
    });
}

// Several callbacks may share a name; they run in the order they were added, since a multimap
// keeps equal keys in insertion order.
void EventHub::listen_host(std::string event, HostListener listener) {
    host_.emplace(std::move(event), std::move(listener));
}

Result<std::uint64_t> EventHub::listen_page(std::string window, std::string document, std::string event) {
    // The counts are taken afresh from the list on each call, so removing a listener needs no
    // bookkeeping. Equal registrations are not merged: a document that listens twice gets two
    // numbers and two copies of the event.
    std::size_t in_document = 0;
    std::size_t in_window = 0;
    for (const PageListener& listener : pages_) {
        in_document += listener.document == document ? 1 : 0;
        in_window += listener.window == window ? 1 : 0;
    }
    if (in_document >= limits_.listeners_per_document) {
        return make_error("this page has " + std::to_string(in_document) + " listeners, the most one page may have");
    }
    if (in_window >= limits_.listeners_per_window) {
        return make_error("this window has " + std::to_string(in_window) + " listeners, the most it may have");
    }
    if (pages_.size() >= limits_.listeners_per_process) {
        return make_error("the shell has " + std::to_string(pages_.size()) + " listeners, the most it may have");
    }
    // Taken only after the limits have passed, so a refused listener uses up no number.
    const std::uint64_t id = next_id_++;
    pages_.push_back({id, std::move(window), std::move(document), std::move(event)});
    return id;
}

// The number alone is not enough: the document must match too, so one document cannot remove
// another's listener. Events already queued for the listener stay queued.
bool EventHub::unlisten_page(std::string_view document, std::uint64_t id) {
    const auto it = std::find_if(pages_.begin(), pages_.end(),
                                 [&](const PageListener& l) { return l.id == id && l.document == document; });
    if (it == pages_.end()) return false;
    pages_.erase(it);
    return true;
}

void EventHub::drop_document(std::string_view document) {
    std::erase_if(pages_, [&](const PageListener& l) { return l.document == document; });
    if (const auto it = waiting_.find(document); it != waiting_.end()) {
        // Must come before the erase, as it reads the entry's window and byte count.
        forget(it->second);
        waiting_.erase(it);
    }
}

bool EventHub::has_room(const Waiting& waiting, std::size_t bytes) const {
    const auto in_window = window_bytes_.find(waiting.window);
    const std::size_t window = in_window == window_bytes_.end() ? 0 : in_window->second;
    // Written as a subtraction so that the sum cannot overflow. With a limit of 100 and 70 held,
    // 30 more fit (70 <= 70) but 31 do not (70 <= 69 fails).
    const auto fits = [bytes](std::size_t held, std::size_t limit) { return bytes <= limit && held <= limit - bytes; };
    return waiting.details.size() < limits_.waiting_events && fits(waiting.bytes, limits_.waiting_bytes) &&
           fits(window, limits_.waiting_bytes_per_window) && fits(process_bytes_, limits_.waiting_bytes_per_process);
}

// Takes the queue's bytes out of the window and process totals but leaves the queue itself alone.
// Callers erase the entry straight afterwards; otherwise the same bytes could be subtracted twice.
// A window whose total reaches zero loses its entry.
void EventHub::forget(const Waiting& waiting) {
    process_bytes_ -= waiting.bytes;
    if (const auto it = window_bytes_.find(waiting.window); it != window_bytes_.end()) {
        it->second -= waiting.bytes;
        if (it->second == 0) window_bytes_.erase(it);
    }
}

void EventHub::deliver(const PageListener& listener, std::string_view event, const nlohmann::json& payload) {
    // The limits are applied to this finished text, including its escapes and the event name.
    // Invalid UTF-8 is replaced, where the default handler would make dump() throw.
    const nlohmann::json detail = {{"event", std::string(event)}, {"id", listener.id}, {"payload", payload}};
    // ASCII only, no indentation: one line, whatever the payload holds.
    std::string text = detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // The lookup creates an entry if there is none, so a refused first event has to remove it
    // again below. A queue that already holds events stays and loses only the new one.
    Waiting& waiting = waiting_[listener.document];
    waiting.window = listener.window;
    if (!has_room(waiting, text.size())) {
        if (waiting.details.empty()) waiting_.erase(listener.document);
        return;
    }
    // The sizes are added before the text is moved into the queue, because its size cannot be
    // relied on afterwards.
    waiting.bytes += text.size();
    window_bytes_[waiting.window] += text.size();
    process_bytes_ += text.size();
    waiting.details.push_back(std::move(text));
    // Comes last because the callback may call take(), which erases the entry that `waiting`
    // refers to.
    if (ready_) ready_(listener.document);
}

// A target narrows the page listeners only; host callbacks for the name run either way. Both lists
// are fixed before the first callback, so a listener added during this emit first hears a later
// one.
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
    // Copied because the ready callback run by deliver() may change the listener list.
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
    // Works after the texts have been moved out, because it uses the stored byte count and not
    // their lengths.
    forget(it->second);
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
        return make_error("the event name may hold only letters, digits and - / : _ . (at most " +
                          std::to_string(MAX_EVENT_NAME) + ")");
    }
    return text;
}

}  // namespace

// The handlers keep a plain pointer to the hub, so the hub must outlive them.
void add_event_operations(OperationTable& table, EventHub& hub) {
    EventHub* events = &hub;
    table.add("event.listen", [events](const CallContext& c, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        // Window and document come from the call's context and not from its arguments, so a page
        // cannot register a listener for another document. The returned number is what
        // event.unlisten expects and what each delivered detail carries as "id".
        auto id = events->listen_page(std::string(c.window), std::string(c.document), *event);
        if (!id) return CallError{std::string(FAILED), id.error().description};
        return Json(*id);
    });
    table.add("event.unlisten", [events](const CallContext& c, const Json& args) -> CallResult {
        // A missing number, -1, 1.5 and "3" are refused here, before the conversion. A well-formed
        // number that this document does not own fails below with a different error code.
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
        // Without a target the event goes to listeners in every window, the sender's own included.
        // A missing payload is sent as null.
        events->emit(*event, std::nullopt, args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
    table.add("event.emit_to", [events](const CallContext&, const Json& args) -> CallResult {
        auto event = event_argument(args, "event");
        if (!event) return invalid_argument(event.error().description);
        // A missing target is an error rather than a broadcast. If no page listener matches the
        // window, the call still succeeds with null.
        auto target = text_argument(args, "target");
        if (!target) return invalid_argument(target.error().description);
        events->emit(*event, *target, args.value("payload", Json(nullptr)));
        return Json(nullptr);
    });
}

}  // namespace orvanta::toolkit::ops
