#pragma once
// Menus a page makes (menu.*): menus, submenus and their items, the toolkit's predefined
// items, and the menus a page makes its window's or every window's menu bar. A chosen item is
// reported to the page that made it as the event "menu".

#include <QMenu>
#include <cstddef>
#include <memory>
#include <string>

#include "toolkit/qt/page_objects/page_images.h"
#include "toolkit/qt/page_objects/page_resources.h"

namespace orvanta::toolkit::qt {

class MenuResource final : public IconHolder {
public:
    explicit MenuResource(bool is_submenu) : menu(std::make_unique<QMenu>()), submenu(is_submenu) {}
    static constexpr ops::ResourceKind KIND = ops::ResourceKind::Menu;
    ops::ResourceKind kind() const override { return KIND; }
    std::unique_ptr<QMenu> menu;
    bool submenu;
    std::string id;
};

void add_menu_operations(ops::OperationTable& table, PageResources& owner);

}  // namespace orvanta::toolkit::qt
