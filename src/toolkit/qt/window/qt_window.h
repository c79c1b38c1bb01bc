#pragma once
// The main window over Qt WebEngine: a QMainWindow with one QWebEngineView whose page
// asks the shell's hooks before every navigation and new window.

#include <QMainWindow>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/api.h"
#include "window/window_fit.h"

class QLabel;
class QPrinter;

namespace orvanta::toolkit::qt {

class Notice;

// The script world of the shell's own in every document: its scripts see the page's DOM, but
// the page's scripts never see theirs (the channel's token, the navigation the shell makes).
inline constexpr quint32 SHELL_SCRIPT_WORLD = QWebEngineScript::ApplicationWorld;

class ShellPage final : public QWebEnginePage {
    Q_OBJECT
public:
    ShellPage(QWebEngineProfile* profile, const WindowHooks& hooks, QObject* parent);

    // A click or key press the window system delivered to the view: trusted, unlike anything
    // a page can do.
    void note_user_input();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

private:
    // How long after the user's input a link or form navigation still counts as the user's.
    static constexpr std::chrono::milliseconds USER_NAVIGATION_WINDOW{1000};
    bool user_input_is_recent() const;

    const WindowHooks& hooks_;
    std::optional<std::chrono::steady_clock::time_point> last_user_input_;
};

// The web view with the page's context menu cut down to what works in this window: no item
// that would open another window, show the page's source or load an address the
// navigation policy has not seen.
class ShellView final : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class QtWebView final : public WebView {
public:
    QtWebView(std::string label, QWebEngineView* view);
    std::string_view label() const override { return label_; }
    Status navigate(const url::Url& target) override;
    Status evaluate_script(std::string_view script) override;
    Status evaluate_condition(std::string_view script, ScriptAnswer done) override;
    Status press_key(std::string_view accelerator, std::string_view if_unhandled) override;
    Status print(PrintDone job_done) override;
    Status reload() override;

    // Until the first page has started loading, navigations wait their turn: a load asked
    // for in the same step as the first one would replace it before it ever started.
    void load_started();
    void load_finished();

private:
    void first_load_started();

    std::string label_;
    QPointer<QWebEngineView> view_;
    QPointer<class KeyDelivery> keys_;
    bool printing_ = false;
    bool first_load_started_ = false;
    bool loading_ = false;
    std::vector<url::Url> waiting_;
    // A navigation the engine's parser has to take, waiting for the current load to end.
    std::optional<url::Url> by_script_;
};

class QtWindow final : public Window {
public:
    QtWindow(WindowDescription description, QWebEngineProfile* profile);
    ~QtWindow() override;
    std::string_view label() const override { return label_; }
    WebView& webview() override { return *webview_; }
    Result<bool> is_fullscreen() const override;
    Status set_fullscreen(bool fullscreen) override;

    QMainWindow* widget() const { return window_; }
    // The widget is being destroyed: from here on the window has none, so nothing is built on
    // it (a QPointer still holds a widget while its destructor reports its destruction).
    void widget_going() { window_ = nullptr; }
    class DownloadStrip* download_strip() const { return download_strip_; }
    ShellPage* page() const { return page_; }
    QWebEngineView* view() const { return view_; }
    const WindowHooks& hooks() const { return hooks_; }
    bool has_own_menu() const { return has_menu_; }
    // Puts the menu bar on the window, keeping the web view's area at its inner size.
    void set_menu_bar(class QMenuBar* bar);
    // Maps the window. A new window's first page starts loading in the constructor, or on Qt
    // 6.8 here, once the window is shown at its final size.
    void show();

private:
    std::string label_;
    WindowHooks hooks_;
    LogicalSize inner_size_;
    LogicalSize min_inner_size_;
    QPointer<QMainWindow> window_;
    QWebEngineView* view_ = nullptr;
    ShellPage* page_ = nullptr;
    std::unique_ptr<QtWebView> webview_;
    class DownloadStrip* download_strip_ = nullptr;
    bool has_menu_ = false;
    // The page the window opens with, until the window is first shown (Qt 6.8).
    std::optional<QUrl> first_page_;

    // A page element in full screen (the page asked); the window's state before it, to go
    // back to. The menu's own full screen is the window's, and stays when the element leaves.
    void element_fullscreen(bool on);
    void connect_page_hooks();
    // The web view's size and minimum on the window's screen, under a menu bar of that height.
    window::WindowFit fit_on_screen(int menu_bar) const;
    static constexpr std::chrono::milliseconds NOTICE_TIME{3000};
    void show_fullscreen_notice();
    // Escape or F11 in full screen (enter false), F11 outside it (enter true).
    void leave_or_enter_fullscreen(bool enter);
    friend class FullScreenKeys;
    bool element_fullscreen_ = false;
    Qt::WindowStates state_before_element_;
    QPointer<Notice> fullscreen_notice_;
};

// Our parse of the engine's address, with the characters QUrl escapes of its own given back.
Result<url::Url> from_qurl(const QUrl& url);
// The QUrl that reaches the engine as exactly this URL's serialisation, if there is one.
std::optional<QUrl> exact_qurl(const url::Url& url);

}  // namespace orvanta::toolkit::qt
