#include "menu/menu_commands.h"

#include <string>

#include "navigation/deep_links.h"
#include "navigation/navigation_policy.h"

namespace orvanta {
namespace {

// The answer comes later; by then the window may be gone, so it is looked up again.
Status run_edit_key(std::string_view id, toolkit::Application& app, toolkit::Window& window) {
    for (const EditKeyCommand& edit : EDIT_KEY_COMMANDS) {
        if (edit.id != id) continue;
        return window.webview().evaluate_condition(edit.script, [&app, edit](bool press) {
            toolkit::Window* current = find_main_window(app);
            if (!press || current == nullptr) return;
            static_cast<void>(current->webview().press_key(edit.key, edit.if_unhandled));
        });
    }
    return make_error("no edit key for \"" + std::string(id) + "\"");
}

Status run_command(const MenuCommand& command, toolkit::Application& app, toolkit::Window& window,
                   Diagnostics& diagnostics) {
    switch (command.action) {
        case MenuAction::Route:
            return navigate_to_route(window, diagnostics, command.argument);
        case MenuAction::Script:
            return window.webview().evaluate_script(command.argument);
        case MenuAction::EditKey:
            return run_edit_key(command.id, app, window);
        case MenuAction::ToggleFullscreen: {
            // Read afresh each time: the user or the page may have changed it since.
            const Result<bool> fullscreen = window.is_fullscreen();
            if (!fullscreen) {
                return fullscreen.error();
            }
            return window.set_fullscreen(!*fullscreen);
        }
        case MenuAction::OpenInBrowser:
            return open_in_system_browser(app.opener(), command.argument);
    }
    return {};
}

}  // namespace

const MenuCommand* find_menu_command(std::string_view id) {
    for (const MenuCommand& command : MENU_COMMANDS) {
        if (command.id == id) {
            return &command;
        }
    }
    return nullptr;
}

void handle_menu_command(toolkit::Application& app, Diagnostics& diagnostics, std::string_view id) {
    // Looked up before the identifier, so that without a main window even the Help item,
    // which would not need it, does nothing.
    toolkit::Window* window = find_main_window(app);
    if (window == nullptr) {
        return;
    }
    const MenuCommand* command = find_menu_command(id);
    if (command == nullptr) {
        return;
    }
    // A menu command has no one to report to: the user sees that nothing happened.
    static_cast<void>(run_command(*command, app, *window, diagnostics));
}

}  // namespace orvanta
