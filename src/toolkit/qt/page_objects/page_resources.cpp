/*
 * Wires the page operations into one table and keeps each window's menu bar matched to the menus
 * pages chose. A choice is only a document and a menu number, looked up in the resource table on
 * each refresh, so a number that no longer finds a menu stops counting. Closing a resource and
 * releasing a document both run that refresh.
 */
#include "toolkit/qt/page_objects/page_resources.h"

#include "toolkit/ops/resource_args.h"
#include "toolkit/qt/page_objects/page_images.h"
#include "toolkit/qt/page_objects/page_menus.h"
#include "toolkit/qt/page_objects/page_paths.h"
#include "toolkit/qt/page_objects/page_tray_icons.h"
#include "toolkit/qt/window/qt_window.h"

namespace orvanta::toolkit::qt {

PageResources::PageResources(ResourceHost host) : host_(std::move(host)) {}

PageResources::~PageResources() = default;

void PageResources::add_operations(ops::OperationTable& table) {
    add_image_operations(table, *this);
    add_menu_operations(table, *this);
    add_tray_operations(table, *this);
    add_path_operations(table, host_.identifier);
    // The operation keeps this bare pointer, so this object must outlive the table's use of it.
    PageResources* self = this;
    table.add("resource.close", [self](const CallContext& context, const Json& args) -> CallResult {
        auto rid = ops::number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        if (!self->table().close(context.document, *rid)) {
            return ops::failed("this page has no resource numbered " + std::to_string(*rid));
        }
        self->refresh_menu_bars();
        return Json(nullptr);
    });
}

void PageResources::release_document(std::string_view document) {
    if (app_menu && app_menu->first == document) app_menu.reset();
    std::erase_if(window_menus, [&](const auto& entry) { return entry.second.first == document; });
    // The shell's menu bar back before the menus it showed are destroyed.
    refresh_menu_bars();
    table_.release_document(document);
}

void PageResources::refresh_menu_bars() {
    const auto menu_of = [&](const std::string& owner, std::uint64_t rid) -> QMenu* {
        auto* menu = static_cast<MenuResource*>(table_.find(owner, rid, MenuResource::KIND));
        return menu ? menu->menu.get() : nullptr;
    };
    for (const std::string& label : host_.window_labels()) {
        QtWindow* window = host_.find_window(label);
        if (!window) continue;
        QMenu* shown = nullptr;
        if (auto it = window_menus.find(label); it != window_menus.end()) {
            shown = menu_of(it->second.first, it->second.second);
        }
        // A window's own menu wins; the application menu steps in when the window has none or its
        // number no longer finds a menu.
        if (!shown && app_menu) shown = menu_of(app_menu->first, app_menu->second);
        // A label seen for the first time starts as false, so a window that has never shown a page
        // menu is left alone.
        bool& showing = showing_page_menu_[label];
        if (!shown && !showing) continue;  // the shell's own bar is already there
        host_.show_menu_bar(*window, shown);
        showing = shown != nullptr;
    }
}

}  // namespace orvanta::toolkit::qt
