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
    EditKey,           // the EDIT_KEY_COMMANDS row of the same identifier
    ToggleFullscreen,  // read the window's state and switch to the opposite
    OpenInBrowser,     // hand the argument to the system browser
};

// The application's own Undo or Redo first: the keydown it listens for, cancelable. The answer
// is whether the user's key press should follow: not when the application claimed the event
// (preventDefault), nor when the focus is inside a frame of another origin.
#define ORVANTA_EDIT_KEY_SCRIPT(shift)                                                                     \
    "(()=>{if(!document.dispatchEvent(new KeyboardEvent('keydown',{key:'z',metaKey:true,shiftKey:" shift \
    ",cancelable:true})))return false;let e=document.activeElement;"                                        \
    "while(e&&(e.tagName==='IFRAME'||e.tagName==='FRAME')){let i=null;try{i=e.contentDocument}catch(x){}" \
    "if(!i)return false;e=i.activeElement}return true})()"
inline constexpr std::string_view EDIT_UNDO_SCRIPT = ORVANTA_EDIT_KEY_SCRIPT("false");
inline constexpr std::string_view EDIT_REDO_SCRIPT = ORVANTA_EDIT_KEY_SCRIPT("true");
#undef ORVANTA_EDIT_KEY_SCRIPT

// Undo and Redo, by key or menu item: the script above, then, unless it says no, the user's own
// key press for the page's focused element, which a text field undoes with and an editor with
// a history of its own handles in its key map. Control+Y is delivered as itself; where the page
// leaves it unhandled, the Redo key press takes its place (some editors bind Control+Y only on
// Windows, and Redo is what the shell promises for it).
struct EditKeyCommand {
    std::string_view id;
    std::string_view script;
    std::string_view key;
    std::string_view if_unhandled;
};
inline constexpr std::array<EditKeyCommand, 3> EDIT_KEY_COMMANDS = {{
    {"edit_undo", EDIT_UNDO_SCRIPT, "CmdOrCtrl+Z", ""},
    {"edit_redo", EDIT_REDO_SCRIPT, "CmdOrCtrl+Shift+Z", ""},
    {"edit_redo_control_y", EDIT_REDO_SCRIPT, "CmdOrCtrl+Y", "CmdOrCtrl+Shift+Z"},
}};

struct MenuCommand {
    std::string_view id;
    MenuAction action;
    std::string_view argument;
};

// Undo and redo dispatch the application's own shortcut with metaKey on every platform and
// never ctrlKey: the web application listens for exactly that event. It is cancelable, so the
// application claims it with preventDefault(); when nobody does, the user's own key press goes
// to the focused element (also inside a same-origin frame), as it would in any browser
// (EDIT_KEY_COMMANDS). edit_redo_control_y is Control+Y's, which has no item of its own.
// Printing runs whatever window.print the page has, which the page bridge routes to native
// printing.
inline constexpr std::array<MenuCommand, 9> MENU_COMMANDS = {{
    {"file_new_project", MenuAction::Route, "/projeler"},
    {"file_load_script", MenuAction::Route, "/"},
    {"file_print", MenuAction::Script, "window.print()"},
    {"edit_undo", MenuAction::EditKey, ""},
    {"edit_redo", MenuAction::EditKey, ""},
    {"edit_redo_control_y", MenuAction::EditKey, ""},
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
