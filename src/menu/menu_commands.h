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

inline constexpr std::string_view EDIT_UNDO_SCRIPT =
    "(()=>{if(!document.dispatchEvent(new KeyboardEvent('keydown',{key:'z',metaKey:true,shiftKey:false,"
    "cancelable:true})))return;let d=document,e=d.activeElement;"
    "while(e&&(e.tagName==='IFRAME'||e.tagName==='FRAME')){let i=null;try{i=e.contentDocument}catch(x){}"
    "if(!i)return;d=i;e=d.activeElement}"
    "if(e&&(e.isContentEditable||e.tagName==='TEXTAREA'||(e.tagName==='INPUT'&&"
    "/^(text|search|url|tel|email|password)$/.test(e.type))))d.execCommand('undo')})()";
inline constexpr std::string_view EDIT_REDO_SCRIPT =
    "(()=>{if(!document.dispatchEvent(new KeyboardEvent('keydown',{key:'z',metaKey:true,shiftKey:true,"
    "cancelable:true})))return;let d=document,e=d.activeElement;"
    "while(e&&(e.tagName==='IFRAME'||e.tagName==='FRAME')){let i=null;try{i=e.contentDocument}catch(x){}"
    "if(!i)return;d=i;e=d.activeElement}"
    "if(e&&(e.isContentEditable||e.tagName==='TEXTAREA'||(e.tagName==='INPUT'&&"
    "/^(text|search|url|tel|email|password)$/.test(e.type))))d.execCommand('redo')})()";

struct MenuCommand {
    std::string_view id;
    MenuAction action;
    std::string_view argument;
};

// Undo and redo dispatch the application's own shortcut with metaKey on every platform and
// never ctrlKey: the web application listens for exactly that event. It is cancelable, so the
// application claims it with preventDefault(); when nobody does and the focus is in something
// the user types into (also inside a same-origin frame), the engine's own undo or redo runs
// there, as it would in any browser. Printing runs whatever window.print the page has, which
// the page bridge routes to native printing.
inline constexpr std::array<MenuCommand, 8> MENU_COMMANDS = {{
    {"file_new_project", MenuAction::Route, "/projeler"},
    {"file_load_script", MenuAction::Route, "/"},
    {"file_print", MenuAction::Script, "window.print()"},
    {"edit_undo", MenuAction::Script, EDIT_UNDO_SCRIPT},
    {"edit_redo", MenuAction::Script, EDIT_REDO_SCRIPT},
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
