#pragma once
// The menu bar as data, in the order the user sees it. The Qt side turns it into menus.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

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

// Each menu's access key (Alt and the key open it), as the byte position of a letter in its
// label: the label's first ASCII letter that no menu to its left has taken, whatever its case;
// none when every letter is taken. The label itself is unchanged: the toolkit underlines the
// letter.
std::vector<std::optional<std::size_t>> menu_access_keys(const toolkit::MenuBar& bar);

// menu_model(product_name), or the first fault validate_menu finds in it.
Result<toolkit::MenuBar> build_menu(std::string_view product_name);

}  // namespace orvanta
