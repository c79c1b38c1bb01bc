#pragma once
// Events between pages and the host: a page listens through the channel and is told of an
// event by a DOM event on its window; host code listens with a callback. Emitting reaches
// both. Page listeners belong to a window's current document and are dropped when the
// window starts loading another one.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

#include "toolkit/api.h"

namespace orvanta::toolkit::ops {

// The DOM event a page's window receives for each of its listeners that an event reaches:
// a CustomEvent whose detail is {"event", "id", "payload"}.
inline constexpr std::string_view PAGE_EVENT_TYPE = "orvanta:event";

// Letters, digits and "-", "/", ":", "_", "." only; not empty.
bool is_valid_event_name(std::string_view name);

class EventHub {
public:
    using HostListener = std::function<void(const nlohmann::json& payload)>;

    // `own_origins`: the origins whose documents may receive events (the front end's); a
    // delivery that lands in a document of any other origin does nothing there.
    explicit EventHub(std::vector<std::string> own_origins);

    void listen_host(std::string event, HostListener listener);
    std::uint64_t listen_page(std::string window, std::string event);
    // false when the window has no such listener
    bool unlisten_page(std::string_view window, std::uint64_t id);
    void drop_page_listeners(std::string_view window);

    // Every host listener of the event, then the page listeners of every window, or of the
    // window labelled `target` only.
    void emit(Application& app, std::string_view event, std::optional<std::string_view> target,
              const nlohmann::json& payload);

    // The script that hands one event to one listener in a page.
    std::string delivery_script(std::string_view event, std::uint64_t id, const nlohmann::json& payload) const;

private:
    struct PageListener {
        std::uint64_t id;
        std::string window;
        std::string event;
    };
    std::vector<std::string> own_origins_;
    std::multimap<std::string, HostListener, std::less<>> host_;
    std::vector<PageListener> pages_;
    std::uint64_t next_id_ = 1;
};

}  // namespace orvanta::toolkit::ops

namespace orvanta::toolkit::ops {

class OperationTable;

// event.listen, event.unlisten, event.emit, event.emit_to over the hub.
void add_event_operations(OperationTable& table, EventHub& hub);

}  // namespace orvanta::toolkit::ops
