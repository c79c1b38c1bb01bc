/*
 * Describes the main window with its hooks, then brings the application up in a fixed order: start
 * URL, window, menu, deep links. A failure to create the window or to build or install the menu
 * ends setup at that step and is returned to the caller. The hooks run long after these functions
 * return, so they share state through captured pointers. The application and the diagnostics sink
 * are held without ownership and must outlive every hook.
 */
#include "window/setup.h"

#include <memory>
#include <string>

#include "config/build_settings.h"
#include "menu/menu_commands.h"
#include "menu/menu_model.h"
#include "navigation/deep_links.h"
#include "navigation/downloads.h"
#include "navigation/navigation_policy.h"
#include "navigation/new_window.h"
#include "startup/run_shell.h"
#include "window/page_bridge.h"
#include "window/renderer_recovery.h"

namespace orvanta::window {

toolkit::WindowDescription main_window_description(toolkit::Application& app, Diagnostics& diagnostics,
                                                   url::Url start_url) {
    // The table lives as long as the download hook that owns it.
    auto downloads = std::make_shared<DownloadDestinations>();
    toolkit::Application* owner = &app;
    // The batcher schedules its delayed work through this callback, which forwards to the
    // application's run_later.
    std::shared_ptr<RevealBatcher> reveals = RevealBatcher::create(
        app.opener(), diagnostics, [owner](std::chrono::milliseconds delay, std::function<void()> task) {
            owner->run_later(delay, std::move(task));
        });

    toolkit::WindowDescription description;
    description.label = std::string(orvanta::MAIN_WINDOW_LABEL);
    description.initial_url = std::move(start_url);
    description.title = app.config().product_name;
    description.inner_size = {1280.0, 820.0};
    description.min_inner_size = {1024.0, 700.0};
    description.drag_drop_handler = false;
    description.init_scripts.push_back({std::string(PAGE_BRIDGE_SCRIPT), /*top_level_only=*/true});

    // Plain pointers captured by value, so that the hooks do not depend on this function's
    // parameters once it has returned.
    toolkit::Application* application = &app;
    Diagnostics* sink = &diagnostics;
    description.hooks.navigation = [application, sink](const toolkit::NavigationRequest& request) {
        return orvanta::handle_navigation(application->opener(), *sink, request);
    };
    description.hooks.new_window = [application, sink](const toolkit::NewWindowRequest& request) {
        return handle_new_window(*application, *sink, request);
    };
    // The closure's shared pointers keep the table and the batcher alive after this function
    // returns, and copies of the hook keep working on the same two objects.
    description.hooks.download = [downloads, reveals](const toolkit::DownloadEvent& event) {
        return handle_download(*downloads, *reveals, event);
    };
    description.hooks.title_changed = [application, sink](toolkit::WebView& view, std::string_view title) {
        orvanta::handle_title_change(application->opener(), *sink, view, title);
    };
    // Shared for the same reason: the reload limit holds only if each call of the hook, copied or
    // not, sees the same last reload time.
    auto recovery = std::make_shared<RendererRecovery>();
    description.hooks.renderer_ended = [recovery, sink](toolkit::WebView& view, const toolkit::RendererEnded& ended) {
        handle_renderer_ended(*recovery, *sink, view, ended, RendererRecovery::Clock::now());
    };
    return description;
}

Status run_setup_with(toolkit::Application& app, Diagnostics& diagnostics, std::string_view app_origin) {
    const std::string start_text = std::string(app_origin) + std::string(settings::START_PATH);
    auto start_url = url::parse(start_text);
    if (!start_url) {
        // An origin that does not parse goes to fatal_error instead of a returned Status. The
        // value() call below has no check of its own, so it relies on this call not returning.
        startup::fatal_error(std::string(INVALID_ORIGIN_REPORT) + start_url.error().description);
    }

    // The window comes first, so the menu and deep link handlers are registered only once it has
    // been created.
    if (Status created = app.create_window(main_window_description(app, diagnostics, std::move(start_url).value()));
        !created) {
        return created;
    }

    auto bar = build_menu(app.config().product_name);
    if (!bar) return bar.error();
    if (Status installed = app.install_menu(bar.value()); !installed) return installed;
    Diagnostics* sink = &diagnostics;
    app.on_menu_event([sink](toolkit::Application& application, std::string_view id) {
        handle_menu_command(application, *sink, id);
    });

    auto& deep_links = app.deep_links();
    // Registered before current() is read, so that links arriving from here on already have a
    // handler.
    deep_links.on_arrival([&app, sink](const std::vector<url::Url>& links) {
        handle_deep_links(app, *sink, links);
    });
    // Links that are already waiting go through the same handler as later arrivals. A failed
    // lookup and an empty list are both passed over without a report, and setup still succeeds.
    if (auto current = deep_links.current(); current && !current->empty()) {
        handle_deep_links(app, diagnostics, current.value());
    }
    return {};
}

// Binds the real error stream and the built-in origin; run_setup_with takes both as parameters so
// that a caller can supply others.
Status run_setup(toolkit::Application& app) {
    return run_setup_with(app, stderr_diagnostics(), settings::APP_ORIGIN);
}

}  // namespace orvanta::window
