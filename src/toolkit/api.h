#pragma once
// The shell's view of its web-view toolkit: windows and web views found by label, the
// per-window hooks, menus, and the platform services. Nothing here names Qt; the Qt
// implementation lives beside this file, and unit tests drive the shell with fakes.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "config/embedded_config.h"
#include "url/url.h"

namespace orvanta::toolkit {

// ---------------------------------------------------------------- web views and windows

class WebView {
public:
    virtual ~WebView() = default;
    virtual std::string_view label() const = 0;
    virtual Status navigate(const url::Url& target) = 0;
    // Hands a script to the current top-level document; its result is not awaited.
    virtual Status evaluate_script(std::string_view script) = 0;
    // Hands a script that answers true or false to the current top-level document, in the
    // shell's own script world (the page cannot replace what it calls). done gets the answer
    // later: false for any other result; never called when no document took the script.
    using ScriptAnswer = std::function<void(bool answer)>;
    virtual Status evaluate_condition(std::string_view script, ScriptAnswer done) = 0;
    // The key press of an accelerator ("CmdOrCtrl+Z") delivered to the page's focused element
    // as the user's own trusted input, past every menu accelerator. When if_unhandled is an
    // accelerator and no handler of the top-level page cancels the first key, the first is
    // cancelled and that key press is delivered once in its place.
    virtual Status press_key(std::string_view accelerator, std::string_view if_unhandled) = 0;
    // The engine's native printing of the current page (dialog first); never the page's
    // own window.print. The answer says whether the job could be started; how the job
    // itself ended comes later through job_done, which is not called for a job the user
    // cancelled in the dialog.
    using PrintDone = std::function<void(const Status& outcome)>;
    virtual Status print(PrintDone job_done) = 0;
    // Loads the current page again, as the engine's own reload does.
    virtual Status reload() = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual std::string_view label() const = 0;
    virtual WebView& webview() = 0;
    virtual Result<bool> is_fullscreen() const = 0;
    virtual Status set_fullscreen(bool fullscreen) = 0;
};

// ---------------------------------------------------------------- hooks

enum class NewWindowResponse { Deny };

// A navigation as the engine reports it.
struct NavigationRequest {
    // Our parse of the engine's address; absent when our parser cannot read it.
    std::optional<url::Url> destination;
    // The scheme as the engine gave it, for the diagnostic when there is no destination.
    std::string engine_scheme;
    bool main_frame = true;
    // A link the user clicked or a form the user submitted.
    bool user_started = false;
};

struct NewWindowRequest {
    std::optional<url::Url> requested;  // absent when our parser cannot read the address
    std::string engine_scheme;
    bool user_initiated = false;
    // Only true when the engine says so: a request whose frame is not known is treated as a
    // sub-frame's.
    bool from_main_frame = false;
};

struct DownloadStarted {
    url::Url url;
    std::string destination;  // the engine's choice
};

struct DownloadFinished {
    url::Url url;
    std::optional<std::string> path;  // absent when the toolkit does not know it
    bool success = false;
};

using DownloadEvent = std::variant<DownloadStarted, DownloadFinished>;

// The process that renders the view's pages ended without being asked to.
struct RendererEnded {
    enum class Cause { Crashed, Killed, Abnormal };
    Cause cause = Cause::Abnormal;
    int exit_code = 0;
};

// Every hook runs on the UI thread, one at a time, from the first page on.
struct WindowHooks {
    std::function<bool(const NavigationRequest& request)> navigation;          // true: load it
    std::function<NewWindowResponse(const NewWindowRequest& request)> new_window;  // always deny
    std::function<bool(const DownloadEvent& event)> download;                // always true
    std::function<void(WebView& view, std::string_view title)> title_changed;
    std::function<void(WebView& view, const RendererEnded& ended)> renderer_ended;
};

struct InitScript {
    std::string source;
    bool top_level_only = true;  // never in embedded frames
    // The page's own world, where its globals are seen, or a world of the shell's own that
    // the page's scripts cannot reach.
    enum class World { Page, Shell };
    World world = World::Page;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct WindowDescription {
    std::string label;
    url::Url initial_url;  // loaded as a remote address
    std::string title;
    LogicalSize inner_size;
    LogicalSize min_inner_size;
    bool drag_drop_handler = true;  // false: drops reach the page
    std::vector<InitScript> init_scripts;
    WindowHooks hooks;
};

// ---------------------------------------------------------------- menus

enum class StandardItem {
    About,
    Services,
    Hide,
    HideOthers,
    ShowAll,
    Quit,
    CloseWindow,
    Cut,
    Copy,
    Paste,
    SelectAll,
};

struct MenuEntry {
    enum class Kind { Custom, Separator, Standard };
    Kind kind = Kind::Separator;
    std::string id;           // custom items only
    std::string label;        // custom items only
    std::string accelerator;  // custom items only; empty for none
    StandardItem standard = StandardItem::About;  // standard items only

    static MenuEntry custom(std::string id, std::string label, std::string accelerator = {}) {
        return {Kind::Custom, std::move(id), std::move(label), std::move(accelerator), StandardItem::About};
    }
    static MenuEntry separator() { return {}; }
    static MenuEntry standard_item(StandardItem item) { return {Kind::Standard, {}, {}, {}, item}; }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct Menu {
    std::string label;
    std::vector<MenuEntry> entries;
    friend bool operator==(const Menu&, const Menu&) = default;
};

struct MenuBar {
    std::vector<Menu> menus;
    friend bool operator==(const MenuBar&, const MenuBar&) = default;
};

// ---------------------------------------------------------------- services

// The URL-opening service's operations the shell itself calls.
class Opener {
public:
    virtual ~Opener() = default;
    // Hands the address, unchanged, to the operating system's default handler.
    virtual Status open_with_default_handler(std::string_view address) = 0;
    // Shows the files selected in their folders in the system's file manager, with one request
    // where the system allows it. Returns at once, without waiting for the file manager; done
    // is called once, later, on the thread that runs the hooks, with the outcome.
    using RevealDone = std::function<void(const Status& outcome)>;
    virtual void reveal_in_folder(std::vector<std::string> paths, RevealDone done) = 0;
};

class DeepLinks {
public:
    virtual ~DeepLinks() = default;
    // The links the process was started with; an empty list when there are none.
    virtual Result<std::vector<url::Url>> current() = 0;
    using ArrivalListener = std::function<void(const std::vector<url::Url>&)>;
    virtual void on_arrival(ArrivalListener listener) = 0;
};

// ---------------------------------------------------------------- the application

class Application {
public:
    virtual ~Application() = default;
    // The configuration record the application was built with: its identity (the product's
    // name among it), policy and settings.
    virtual const config::EmbeddedConfig& config() const = 0;
    // Creates the window with its web view; the hooks and scripts apply from the first page.
    virtual Status create_window(WindowDescription description) = 0;
    virtual Window* find_window(std::string_view label) = 0;
    // Installs the menu bar as the application menu: every window without one shows it.
    virtual Status install_menu(const MenuBar& bar) = 0;
    using MenuHandler = std::function<void(Application& app, std::string_view id)>;
    virtual void on_menu_event(MenuHandler handler) = 0;
    virtual Opener& opener() = 0;
    virtual DeepLinks& deep_links() = 0;
    // Runs task once, on the thread that runs the hooks, when delay has passed.
    virtual void run_later(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace orvanta::toolkit
