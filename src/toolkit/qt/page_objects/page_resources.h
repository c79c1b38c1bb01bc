#pragma once
// The owner of the host objects pages build through the channel, over Qt: it registers their
// operations and releases a document's objects when the document goes. Each kind has its
// own file: images (page_images), menus and menu bars (page_menus), tray icons
// (page_tray_icons), and the path operations (page_paths). Each object is a resource of the
// document that made it (toolkit/ops/resources.h), known by the document's channel token.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

#include "toolkit/ops/page_calls.h"
#include "toolkit/ops/resource_args.h"
#include "toolkit/ops/resources.h"

class QMenu;

namespace orvanta::toolkit::qt {

class QtWindow;

// What the host objects' operations take and give.
using ops::CallContext;
using ops::CallResult;
using ops::Json;

struct ResourceHost {
    std::function<std::vector<std::string>()> window_labels;
    std::function<QtWindow*(std::string_view label)> find_window;
    // Shows the page's menu as the window's menu bar, or the shell's own when null.
    std::function<void(QtWindow& window, QMenu* page_menu)> show_menu_bar;
    // Hands an event to the page listeners of one document: what its menu or tray icon reports.
    std::function<void(std::string_view document, std::string_view event, const nlohmann::json& payload)> emit;
    std::string identifier;    // names the application's own folders
    std::string product_name;  // for the default menu
};

class PageResources {
public:
    explicit PageResources(ResourceHost host);
    ~PageResources();
    PageResources(const PageResources&) = delete;
    PageResources& operator=(const PageResources&) = delete;

    void add_operations(ops::OperationTable& table);
    // The document has gone: everything it made goes, and a menu bar it had set with it.
    void release_document(std::string_view document);

    ops::ResourceTable& table() { return table_; }
    const ResourceHost& host() const { return host_; }
    // Brings every window's menu bar in line with the menus pages made theirs.
    void refresh_menu_bars();

    // The menus pages made their windows' bars: the owning document and the menu's number;
    // for one window by its label, or for every window without one.
    std::optional<std::pair<std::string, std::uint64_t>> app_menu;
    std::map<std::string, std::pair<std::string, std::uint64_t>, std::less<>> window_menus;

private:
    ResourceHost host_;
    ops::ResourceTable table_;
    std::map<std::string, bool, std::less<>> showing_page_menu_;
};

// The calling document's object of that number, if it is a T (which names its KIND).
template <typename T>
T* find_resource(PageResources& resources, const ops::CallContext& context, std::uint64_t id) {
    return static_cast<T*>(resources.table().find(context.document, id, T::KIND));
}

// An operation on one of the calling document's objects of kind T, named by the argument
// "rid": body(resources, context, object, args).
template <typename T>
using ResourceBody = std::function<CallResult(PageResources&, const CallContext&, T&, const Json&)>;

template <typename T>
ops::Operation on_resource(PageResources& resources, ResourceBody<T> body) {
    return [&resources, body = std::move(body)](const CallContext& context, const Json& args) -> CallResult {
        auto rid = ops::number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        T* found = find_resource<T>(resources, context, *rid);
        if (!found) return ops::unknown_resource(T::KIND, *rid);
        return body(resources, context, *found, args);
    };
}

// An operation on the calling document's objects as a whole, not on one of them:
// body(resources, context, args).
using PageBody = CallResult (*)(PageResources&, const CallContext&, const Json&);

inline ops::Operation on_page(PageResources& resources, PageBody body) {
    return [&resources, body](const CallContext& context, const Json& args) { return body(resources, context, args); };
}

}  // namespace orvanta::toolkit::qt
