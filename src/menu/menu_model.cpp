/*
 * Builds the application's menu bar as plain data and checks it before handing it on. build_menu
 * runs the model through validate_menu, which looks custom identifiers up in the command table,
 * and returns either the bar or the error. menu_access_keys works on a bar separately and picks
 * the letter that opens each menu. Nothing is kept between calls, so the results depend on the
 * arguments, the build settings and the command table.
 */
#include "menu/menu_model.h"

#include <set>
#include <string>

#include "config/build_settings.h"
#include "menu/menu_commands.h"

namespace orvanta {

using toolkit::Menu;
using toolkit::MenuBar;
using toolkit::MenuEntry;
using toolkit::StandardItem;

// The identifiers of the custom entries are the link to the command table: renaming one here
// without renaming it there makes build_menu return an error instead of a bar.
MenuBar menu_model(std::string_view product_name) {
    return MenuBar{{
        Menu{std::string(product_name),
             {
                 MenuEntry::standard_item(StandardItem::About),
                 MenuEntry::separator(),
                 MenuEntry::standard_item(StandardItem::Services),
                 MenuEntry::separator(),
                 MenuEntry::standard_item(StandardItem::Hide),
                 MenuEntry::standard_item(StandardItem::HideOthers),
                 MenuEntry::standard_item(StandardItem::ShowAll),
                 MenuEntry::separator(),
                 MenuEntry::standard_item(StandardItem::Quit),
             }},
        Menu{"File",
             {
                 MenuEntry::custom("file_new_project", "New Project"),
                 // U+2026, one character, not three full stops.
                 MenuEntry::custom("file_load_script", "Open Script\u2026"),
                 MenuEntry::separator(),
                 MenuEntry::custom("file_print", "Print\u2026", "CmdOrCtrl+P"),
                 MenuEntry::separator(),
                 MenuEntry::standard_item(StandardItem::CloseWindow),
             }},
        Menu{"Edit",
             {
                 MenuEntry::custom("edit_undo", "Undo", "CmdOrCtrl+Z"),
                 MenuEntry::custom("edit_redo", "Redo", "CmdOrCtrl+Shift+Z"),
                 MenuEntry::separator(),
                 MenuEntry::standard_item(StandardItem::Cut),
                 MenuEntry::standard_item(StandardItem::Copy),
                 MenuEntry::standard_item(StandardItem::Paste),
                 MenuEntry::standard_item(StandardItem::SelectAll),
             }},
        Menu{"View",
             {
                 MenuEntry::custom("view_reload", "Reload", "CmdOrCtrl+R"),
                 MenuEntry::separator(),
                 // Control named twice is Control once; on macOS this is Control+Command+F.
                 MenuEntry::custom("view_fullscreen", "Enter Full Screen", "Ctrl+CmdOrCtrl+F"),
             }},
        Menu{"Help",
             {
                 // Shows the product's domain but opens APP_ORIGIN (see the command table).
                 MenuEntry::custom("help_website", std::string(settings::PRODUCT_DOMAIN)),
             }},
    }};
}

Status validate_menu(const MenuBar& bar) {
    // Declared outside both loops, so an identifier repeated in two different menus is caught as
    // well as one repeated within a menu.
    std::set<std::string, std::less<>> seen;
    for (const Menu& menu : bar.menus) {
        for (const MenuEntry& entry : menu.entries) {
            if (entry.kind != MenuEntry::Kind::Custom) {
                continue;
            }
            // Tested before the duplicate check, so an unknown identifier that also appears twice
            // is reported as having no command.
            if (find_menu_command(entry.id) == nullptr) {
                return make_error("menu item \"" + entry.id + "\" has no command");
            }
            if (!seen.insert(entry.id).second) {
                return make_error("menu item identifier \"" + entry.id + "\" is used twice");
            }
        }
    }
    return {};
}

// Menus to the left choose first, so reordering them can change the keys. With labels "Fern",
// "File" and "Edit", "Fern" takes f at 0, "File" falls back to i at 1, and "Edit" takes e at 0.
std::vector<std::optional<std::size_t>> menu_access_keys(const MenuBar& bar) {
    std::vector<std::optional<std::size_t>> keys;
    std::set<char> taken;
    for (const Menu& menu : bar.menus) {
        std::optional<std::size_t> key;
        for (std::size_t i = 0; i < menu.label.size() && !key; ++i) {
            const char c = menu.label[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            // Setting bit 0x20 folds an ASCII capital to lower case ('F' 0x46 becomes 'f' 0x66),
            // so both cases count as one key. The letter test must come first, because it keeps
            // other bytes out of the set.
            if (letter && taken.insert(static_cast<char>(c | 0x20)).second) key = i;
        }
        // Pushed even when no letter was free, so that position n in the result still belongs to
        // menu n.
        keys.push_back(key);
    }
    return keys;
}

Result<MenuBar> build_menu(std::string_view product_name) {
    MenuBar bar = menu_model(product_name);
    if (const Status valid = validate_menu(bar); !valid) {
        return valid.error();
    }
    return bar;
}

}  // namespace orvanta
