#pragma once
// What each custom menu item does, as a table keyed by the item's identifier. Every command
// acts on the main window's page or the window itself; the shell keeps no menu state.

#include <array>
#include <string_view>

#include "common/diagnostics.h"
#include "config/build_settings.h"
#include "toolkit/api.h"

namespace orvanta {

enum class MenuAction {
    Route,             // navigate_to_route with the argument
    Script,            // evaluate the argument in the page
    ToggleFullscreen,  // read the window's state and switch to the opposite
    OpenInBrowser,     // hand the argument to the system browser
};

struct MenuCommand {
    std::string_view id;
    MenuAction action;
    std::string_view argument;
};

// Undo and redo dispatch the application's own shortcut with metaKey on every platform and
// never ctrlKey: the web application listens for exactly that event. Printing runs whatever
// window.print the page has, which the page bridge routes to native printing.
inline constexpr std::array<MenuCommand, 8> MENU_COMMANDS = {{
    {"file_new_project", MenuAction::Route, "/projeler"},
    {"file_load_script", MenuAction::Route, "/"},
    {"file_print", MenuAction::Script, "window.print()"},
    {"edit_undo", MenuAction::Script,
     "document.dispatchEvent(new KeyboardEvent('keydown',{key:'z',metaKey:true,shiftKey:false}))"},
    {"edit_redo", MenuAction::Script,
     "document.dispatchEvent(new KeyboardEvent('keydown',{key:'z',metaKey:true,shiftKey:true}))"},
    {"view_reload", MenuAction::Script, "window.location.reload()"},
    {"view_fullscreen", MenuAction::ToggleFullscreen, ""},
    {"help_website", MenuAction::OpenInBrowser, settings::APP_ORIGIN},
}};

// The row whose identifier equals id byte for byte, or nullptr.
const MenuCommand* find_menu_command(std::string_view id);

// The application-wide menu handler. Does nothing without a main window, for an identifier not
// in the table (the standard items' among them), and about every failure of a command. Its only
// possible output is navigate_to_route's rejection line.
void handle_menu_command(toolkit::Application& app, Diagnostics& diagnostics, std::string_view id);

}  // namespace orvanta
