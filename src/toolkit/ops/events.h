#pragma once
// Events between pages and the host: a page listens through the channel and is told of an
// event by a DOM event on its window; host code listens with a callback. Emitting reaches
// both. A page listener belongs to the document that registered it, frames included, and
// ends with it; events reach that document alone, through the channel's own request, so
// neither another document in the window nor a script of the page decides where they go.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

#include "common/result.h"

namespace orvanta::toolkit::ops {

// The DOM event a document's window receives for each of its listeners that an event
// reaches: a CustomEvent whose detail is {"event", "id", "payload"}.
inline constexpr std::string_view PAGE_EVENT_TYPE = "orvanta:event";

// The event of deep links that arrive while the shell runs: its payload is a list of links.
inline constexpr std::string_view DEEP_LINK_ARRIVAL_EVENT = "deep-link:arrival";

// Letters, digits and "-", "/", ":", "_", "." only; not empty, at most 256 of them.
inline constexpr std::size_t MAX_EVENT_NAME = 256;
bool is_valid_event_name(std::string_view name);

struct EventLimits {
    // What one document may have waiting that it has not taken yet (its scripts are busy or
    // blocked), and all documents of one window and of the shell together; later events for
    // a document over one of them are dropped.
    std::size_t waiting_events = 1024;
    std::size_t waiting_bytes = std::size_t{16} << 20;
    std::size_t waiting_bytes_per_window = std::size_t{32} << 20;
    std::size_t waiting_bytes_per_process = std::size_t{64} << 20;
    // Page listeners of one document, of one window, of the shell.
    std::size_t listeners_per_document = 1024;
    std::size_t listeners_per_window = 4096;
    std::size_t listeners_per_process = 16384;
};

class EventHub {
public:
    using HostListener = std::function<void(const nlohmann::json& payload)>;
    // Told when a document has events waiting, so that the transport can hand them over.
    using Ready = std::function<void(std::string_view document)>;

    explicit EventHub(EventLimits limits = {}) : limits_(limits) {}
    void on_ready(Ready ready) { ready_ = std::move(ready); }

    void listen_host(std::string event, HostListener listener);
    // A listener's number, or an error when one of the listener bounds is met.
    Result<std::uint64_t> listen_page(std::string window, std::string document, std::string event);
    // false when the document has no such listener
    bool unlisten_page(std::string_view document, std::uint64_t id);
    // The document has gone: its listeners and whatever it had not taken yet go with it.
    void drop_document(std::string_view document);

    // Every host listener of the event, then the page listeners of every window, or of the
    // window labelled `target` only.
    void emit(std::string_view event, std::optional<std::string_view> target, const nlohmann::json& payload);
    // The page listeners of one document only: what its own menu or tray icon reports.
    void emit_to_document(std::string_view document, std::string_view event, const nlohmann::json& payload);

    // The document's waiting events, oldest first, each the JSON text of its detail; the
    // queue is empty afterwards. The texts are ASCII and hold no line break.
    std::vector<std::string> take(std::string_view document);

private:
    struct PageListener {
        std::uint64_t id;
        std::string window;
        std::string document;
        std::string event;
    };
    struct Waiting {
        std::string window;
        std::deque<std::string> details;
        std::size_t bytes = 0;
    };
    void deliver(const PageListener& listener, std::string_view event, const nlohmann::json& payload);
    bool has_room(const Waiting& waiting, std::size_t bytes) const;
    void forget(const Waiting& waiting);

    EventLimits limits_;
    Ready ready_;
    std::multimap<std::string, HostListener, std::less<>> host_;
    std::vector<PageListener> pages_;
    std::map<std::string, Waiting, std::less<>> waiting_;
    std::map<std::string, std::size_t, std::less<>> window_bytes_;
    std::size_t process_bytes_ = 0;
    std::uint64_t next_id_ = 1;
};

}  // namespace orvanta::toolkit::ops

namespace orvanta::toolkit::ops {

class OperationTable;

// event.listen, event.unlisten, event.emit, event.emit_to over the hub.
void add_event_operations(OperationTable& table, EventHub& hub);

}  // namespace orvanta::toolkit::ops
