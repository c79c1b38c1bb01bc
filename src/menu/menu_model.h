#pragma once
// The menu bar as data, in the order the user sees it. The Qt side turns it into menus.

#include <array>
#include <string_view>

#include "common/result.h"
#include "toolkit/api.h"

namespace orvanta {

// The five menus: the product's (labelled with the product's name), "File", "Edit", "View"
// and "Help"; the Help item is labelled with PRODUCT_DOMAIN.
// Standard items carry no label, so the menu toolkit's own label and shortcut apply.
toolkit::MenuBar menu_model(std::string_view product_name);

// Every custom item must have an identifier of its own that the command table knows; an item
// without one could never do anything. Accelerators are not checked: one the toolkit cannot
// parse leaves its item without an accelerator and is not an error.
Status validate_menu(const toolkit::MenuBar& bar);

// Second keys for menu items, as browsers have them: Control+Y redoes like Control+Shift+Z.
// A second key runs a command of its own (command), which knows which key the user pressed.
struct ExtraAccelerator {
    std::string_view id;
    std::string_view accelerator;
    std::string_view command;
};
inline constexpr std::array<ExtraAccelerator, 1> EXTRA_ACCELERATORS = {
    {{"edit_redo", "CmdOrCtrl+Y", "edit_redo_control_y"}}};

// menu_model(product_name), or the first fault validate_menu finds in it.
Result<toolkit::MenuBar> build_menu(std::string_view product_name);

}  // namespace orvanta
