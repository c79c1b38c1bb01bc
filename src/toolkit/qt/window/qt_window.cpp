#include "toolkit/qt/window/qt_window.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/json_string.h"
#include "toolkit/ops/init_scripts.h"
#include "toolkit/qt/window/download_strip.h"
#include "toolkit/qt/window/key_delivery.h"
#include "toolkit/qt/window/menu_bar_keys.h"
#include "toolkit/qt/window/notice.h"
#include "toolkit/qt/window/shell_texts.h"

namespace orvanta::toolkit::qt {

Result<url::Url> from_qurl(const QUrl& url) {
    // QUrl's fully encoded form escapes "|", "^", "{", "}" and "`", which the engine (like the
    // URL Standard) leaves as they are; DecodeReserved gives them back raw, and our parser then
    // encodes whatever the Standard encodes. Delimiters, blanks and non-ASCII stay encoded.
    // What QUrl has already decoded (%41, %7E) stays decoded: equivalent by RFC 3986.
    const QByteArray text = url.toString(QUrl::EncodeSpaces | QUrl::EncodeUnicode | QUrl::EncodeDelimiters |
                                         QUrl::DecodeReserved)
                                .toUtf8();
    return url::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

std::optional<QUrl> exact_qurl(const url::Url& url) {
    const QByteArray href = QByteArray::fromStdString(url.href());
    QUrl qurl = QUrl::fromEncoded(href, QUrl::StrictMode);
    // The engine reads a QUrl through its fully encoded form.
    if (!qurl.isValid() || qurl.toEncoded(QUrl::FullyEncoded) != href) return std::nullopt;
    return qurl;
}

namespace {

std::string engine_scheme(const QUrl& url) { return url.scheme().toStdString(); }

// The engine's own parser takes the address from a script in a world of the shell's own, where
// the page's scripts cannot reach. The address goes in as a JSON string literal.
QString navigation_script(const url::Url& target) {
    const std::string script = "location.assign(" + json_string_literal(target.href()) + ")";
    return QString::fromStdString(script);
}

// Notes the user's clicks and key presses inside one web view. Only events the window system
// delivered count (spontaneous); the view's input goes to a child widget that the engine
// creates and replaces, hence a filter on the application rather than on a widget.
class UserInputWatch final : public QObject {
public:
    UserInputWatch(QWebEngineView* view, ShellPage* page) : QObject(view), view_(view), page_(page) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonRelease && type != QEvent::KeyPress) return false;
        if (!event->spontaneous()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == view_ || view_->isAncestorOf(widget))) page_->note_user_input();
        return false;
    }

private:
    QWebEngineView* view_;
    ShellPage* page_;
};

// The page's context menu keeps only these: editing, history, Save page (a download like any
// other), copying addresses and images, and the media controls. Everything else the engine
// offers (View page source, Open link in new window or tab, Open link here, Inspect) would
// open a window this shell does not have or load an address past the navigation policy.
constexpr QWebEnginePage::WebAction CONTEXT_MENU_ACTIONS[] = {
    QWebEnginePage::Back,
    QWebEnginePage::Forward,
    QWebEnginePage::Stop,
    QWebEnginePage::Reload,
    QWebEnginePage::Cut,
    QWebEnginePage::Copy,
    QWebEnginePage::Paste,
    QWebEnginePage::PasteAndMatchStyle,
    QWebEnginePage::Undo,
    QWebEnginePage::Redo,
    QWebEnginePage::SelectAll,
    QWebEnginePage::Unselect,
    QWebEnginePage::CopyLinkToClipboard,
    QWebEnginePage::CopyImageToClipboard,
    QWebEnginePage::CopyImageUrlToClipboard,
    QWebEnginePage::CopyMediaUrlToClipboard,
    QWebEnginePage::ToggleMediaControls,
    QWebEnginePage::ToggleMediaLoop,
    QWebEnginePage::ToggleMediaPlayPause,
    QWebEnginePage::ToggleMediaMute,
    QWebEnginePage::SavePage,
    QWebEnginePage::ExitFullScreen,
};

void keep_working_items(QMenu* menu, QWebEnginePage* page) {
    bool separator_allowed = false;  // no separator first, twice in a row or last
    QAction* last_separator = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            if (!separator_allowed) {
                menu->removeAction(action);
                continue;
            }
            separator_allowed = false;
            last_separator = action;
            continue;
        }
        const bool works = std::any_of(std::begin(CONTEXT_MENU_ACTIONS), std::end(CONTEXT_MENU_ACTIONS),
                                       [&](QWebEnginePage::WebAction kept) { return page->action(kept) == action; });
        if (!works) {
            menu->removeAction(action);
            continue;
        }
        separator_allowed = true;
        last_separator = nullptr;
    }
    if (last_separator) menu->removeAction(last_separator);
}

}  // namespace

// The keys every browser leaves full screen with, however it was entered: Escape and F11.
// F11 enters the window's full screen too. The page gets no Escape while the window is full
// screen; at any other time Escape is the page's.
class FullScreenKeys final : public QObject {
public:
    explicit FullScreenKeys(QtWindow* window) : QObject(window->widget()), window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_F11) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QMainWindow* main = window_->widget();
        if (!main || !widget || widget->window() != main) return false;
        const bool full = window_->element_fullscreen_ || main->isFullScreen();
        if (key->key() == Qt::Key_Escape && !full) return false;
        if (type == QEvent::ShortcutOverride) {
            event->accept();
        } else if (!key->isAutoRepeat()) {
            window_->leave_or_enter_fullscreen(!full);
        }
        return true;
    }

private:
    QtWindow* window_;
};

void ShellView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    keep_working_items(menu, page());
    // The spelling suggestions for a misspelt word come first, as in browsers; choosing one
    // replaces the word.
    if (const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
        request && !request->misspelledWord().isEmpty()) {
        QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
        const QStringList suggestions = request->spellCheckerSuggestions();
        QPointer<QWebEnginePage> target = page();
        for (const QString& suggestion : suggestions) {
            auto* action = new QAction(suggestion, menu);
            QObject::connect(action, &QAction::triggered, menu, [target, suggestion] {
                if (target) target->replaceMisspelledWord(suggestion);
            });
            menu->insertAction(first, action);
        }
        if (first && !suggestions.isEmpty()) menu->insertSeparator(first);
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------- ShellPage

ShellPage::ShellPage(QWebEngineProfile* profile, const WindowHooks& hooks, QObject* parent)
    : QWebEnginePage(profile, parent), hooks_(hooks) {}

void ShellPage::note_user_input() { last_user_input_ = std::chrono::steady_clock::now(); }

bool ShellPage::user_input_is_recent() const {
    return last_user_input_.has_value() &&
           std::chrono::steady_clock::now() - *last_user_input_ <= USER_NAVIGATION_WINDOW;
}

bool ShellPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    // Main-frame and sub-frame navigations, redirects included, reach the hook.
    if (!hooks_.navigation) return true;
    NavigationRequest request;
    if (auto parsed = from_qurl(url)) request.destination = std::move(parsed).value();
    request.engine_scheme = engine_scheme(url);
    request.main_frame = is_main_frame;
    // Qt 6.4 reports every navigation a document starts after its first load as a clicked
    // link, a frame's own script included, and carries no user-gesture flag. A click or key
    // press of the user's that the window itself delivered a moment before is what tells the
    // user's link from the frame's script.
    request.user_started = (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) &&
                           user_input_is_recent();
    return hooks_.navigation(request);
}

// ---------------------------------------------------------------- QtWebView

QtWebView::QtWebView(std::string label, QWebEngineView* view)
    : label_(std::move(label)), view_(view), keys_(new KeyDelivery(view)) {}

Status QtWebView::navigate(const url::Url& target) {
    if (!view_) return make_error("the web view no longer exists");
    if (!first_load_started_) {
        waiting_.push_back(target);
        return {};
    }
    if (std::optional<QUrl> exact = exact_qurl(target)) {
        // A later navigation replaces one still waiting for its turn.
        by_script_.reset();
        view_->page()->load(*exact);
        return {};
    }
    // QUrl would change this address on its way into the engine ("{" becomes "%7B", "%7E"
    // becomes "~", a lone "%" becomes "%25"), so the engine's own parser takes the text.
    // Such a navigation starts in the page, and the engine ignores one of those while a load
    // the shell started is under way: it waits for that load to end.
    if (loading_) {
        by_script_ = target;
        return {};
    }
    view_->page()->runJavaScript(navigation_script(target), SHELL_SCRIPT_WORLD);
    return {};
}

void QtWebView::first_load_started() {
    if (first_load_started_) return;
    first_load_started_ = true;
    // Each load replaces the one before, so the window ends on the last, as if they had
    // been asked for one after the other.
    const std::vector<url::Url> waiting = std::move(waiting_);
    waiting_.clear();
    for (const url::Url& target : waiting) static_cast<void>(navigate(target));
}

void QtWebView::load_started() {
    loading_ = true;
    first_load_started();
}

void QtWebView::load_finished() {
    loading_ = false;
    first_load_started();
    if (by_script_ && view_) {
        const url::Url target = std::move(*by_script_);
        by_script_.reset();
        view_->page()->runJavaScript(navigation_script(target), SHELL_SCRIPT_WORLD);
    }
}

Status QtWebView::evaluate_script(std::string_view script) {
    if (!view_) return make_error("the web view no longer exists");
    view_->page()->runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())),
                                 QWebEngineScript::MainWorld);
    return {};
}

Status QtWebView::evaluate_condition(std::string_view script, ScriptAnswer done) {
    if (!view_) return make_error("the web view no longer exists");
    view_->page()->runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())),
                                 SHELL_SCRIPT_WORLD, [done = std::move(done)](const QVariant& answer) {
                                     done(answer.typeId() == QMetaType::Bool && answer.toBool());
                                 });
    return {};
}

Status QtWebView::press_key(std::string_view accelerator, std::string_view if_unhandled) {
    if (!keys_) return make_error("the web view no longer exists");
    return keys_->press(accelerator, if_unhandled);
}

Status QtWebView::print(PrintDone job_done) {
    if (!view_) return make_error("the web view no longer exists");
    // The engine prints one job at a time, and the printer must live until it is done.
    if (printing_) return make_error("a print job is already in progress");
    printing_ = true;
    // The dialog and the job share the printer; whichever goes last deletes it, so a dialog
    // that goes with its window never leaves it behind.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), view_->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: a modal dialog blocks the window's close button and its menu, and a page
    // that asks to print again as soon as the dialog closes would hold the window for good.
    // Kept above the window (it is the window's child) and gone with it.
    dialog->setWindowModality(Qt::NonModal);
    QWebEngineView* view = view_;
    QObject::connect(dialog, &QDialog::finished, view, [this, view, printer, job_done](int result) {
        if (result != QDialog::Accepted) {
            printing_ = false;
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(view, &QWebEngineView::printFinished, view,
                                       [this, printer, connection, job_done](bool ok) {
                                           QObject::disconnect(*connection);
                                           printing_ = false;
                                           if (!ok && job_done) {
                                               job_done(make_error("the engine could not print the page"));
                                           }
                                       });
        view->print(printer.get());
    });
    dialog->show();
    return {};
}

Status QtWebView::reload() {
    if (!view_) return make_error("the web view no longer exists");
    view_->reload();
    return {};
}

// ---------------------------------------------------------------- QtWindow

namespace {

// The scripts every document of the page gets before its own, joined where they can be: the
// engine compiles and runs each script on its own in every document (bench/README.md,
// start-up).
//
// Both the page's collection and the profile's, each script running once per document
// whichever copy comes first: each road misses documents the other reaches. The page's own
// scripts go only to the renderer processes that hosted its frames when they were given out,
// so with site isolation the page after one with a cross-site player frame (and such a frame
// itself on newer engines) could start without them. The profile's go to every renderer
// process the profile starts, but not to a process started again in the place of one that
// died, where the page's do. Every window of the shell gets the same scripts, so the
// profile's collection holds them once. Two scripts are made apart, not one copied: a copy
// shares the engine's identity of the script, and a renderer told to drop the page's copy
// would then drop the profile's too.
void install_init_scripts(QWebEnginePage& page, QWebEngineProfile& profile, const std::vector<InitScript>& scripts) {
    QWebEngineScriptCollection* profile_scripts = profile.scripts();
    for (const auto& init : ops::once_per_document(ops::join_init_scripts(scripts))) {
        const auto make = [&init](const QString& name) {
            QWebEngineScript script;
            script.setName(name);
            script.setSourceCode(QString::fromStdString(init.source));
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(init.world == InitScript::World::Shell ? SHELL_SCRIPT_WORLD
                                                                     : quint32{QWebEngineScript::MainWorld});
            script.setRunsOnSubFrames(!init.top_level_only);
            return script;
        };
        page.scripts().insert(make(QStringLiteral("orvanta-init")));
        const QWebEngineScript for_profile = make(QStringLiteral("orvanta-init-profile"));
        if (!profile_scripts->contains(for_profile)) profile_scripts->insert(for_profile);
    }
}

}  // namespace

QtWindow::QtWindow(WindowDescription description, QWebEngineProfile* profile)
    : label_(std::move(description.label)),
      hooks_(std::move(description.hooks)),
      inner_size_(description.inner_size),
      min_inner_size_(description.min_inner_size) {
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromStdString(description.title));
    window_ = window;
    const auto fit = fit_on_screen(0);

    view_ = new ShellView(window);
    // The engine takes the page's first viewport from the view's size when the page is made,
    // before the window is mapped and its layout places the view. Until then a hidden view
    // has the size a widget happens to start with (its minimum, once one is set), so the page
    // would start at that size and be resized once the layout's size reaches the engine,
    // whenever mapping takes long enough for the page to be laid out first (seen at a scale
    // factor of 1.5 with a window taller than the screen). The view starts at its inner size.
    view_->resize(fit.inner.width, fit.inner.height);
    page_ = new ShellPage(profile, hooks_, view_);
    view_->setPage(page_);
    new UserInputWatch(view_, page_);

    // The page's settings are its profile's (engine_settings.cpp).

    install_init_scripts(*page_, *profile, description.init_scripts);

    webview_ = std::make_unique<QtWebView>(label_, view_);

    connect_page_hooks();
    new FullScreenKeys(this);
    new MenuBarKeys(window);

    // The toolkit installs no drop handling of its own: the web view passes drops to the page.
    window->setCentralWidget(view_);
    download_strip_ = new DownloadStrip(window, view_);
    view_->setMinimumSize(fit.min_inner.width, fit.min_inner.height);
    window->resize(fit.inner.width, fit.inner.height);
    // The Start URL is the origin and a fixed path: QUrl carries it unchanged. Should it
    // not, the engine's error page is better than a window that silently stays blank.
    QUrl first_page = exact_qurl(description.initial_url)
                          .value_or(QUrl::fromEncoded(QByteArray::fromStdString(description.initial_url.href())));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    first_page_ = std::move(first_page);  // see show()
#else
    page_->load(first_page);
#endif
}

// The page's signals, each turned into the window's hook or the view's own handling.
void QtWindow::connect_page_hooks() {
    QObject::connect(page_, &QWebEnginePage::titleChanged, view_, [this](const QString& title) {
        if (hooks_.title_changed) {
            const QByteArray utf8 = title.toUtf8();
            hooks_.title_changed(*webview_, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        }
    });
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, view_,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                         // A normal end is the engine's own doing (a process swapped or no
                         // longer needed), not a page that went blank.
                         if (status == QWebEnginePage::NormalTerminationStatus || !hooks_.renderer_ended) return;
                         RendererEnded ended;
                         ended.exit_code = exit_code;
                         if (status == QWebEnginePage::CrashedTerminationStatus) {
                             ended.cause = RendererEnded::Cause::Crashed;
                         } else if (status == QWebEnginePage::KilledTerminationStatus) {
                             ended.cause = RendererEnded::Cause::Killed;
                         }
                         // The engine is still unwinding the ended process: act once it is done.
                         QMetaObject::invokeMethod(
                             view_, [this, ended] { hooks_.renderer_ended(*webview_, ended); }, Qt::QueuedConnection);
                     });
    // loadFinished too: a first load that fails before it starts must not hold the others.
    QObject::connect(page_, &QWebEnginePage::loadStarted, view_, [this] { webview_->load_started(); });
    QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [this] { webview_->load_finished(); });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, view_,
                     [this](QWebEngineNewWindowRequest& request) {
                         // Not opening the request in a page declines it: no window appears.
                         if (!hooks_.new_window) return;
                         QUrl requested = request.requestedUrl();
                         if (requested.isEmpty()) requested = QUrl(QStringLiteral("about:blank"));
                         NewWindowRequest asked;
                         if (auto parsed = from_qurl(requested)) asked.requested = std::move(parsed).value();
                         asked.engine_scheme = engine_scheme(requested);
                         asked.user_initiated = request.isUserInitiated();
                         // Qt 6.4 does not say which frame asked, so from_main_frame stays false.
                         hooks_.new_window(asked);
                     });
    QObject::connect(page_, &QWebEnginePage::fullScreenRequested, view_,
                     [this](QWebEngineFullScreenRequest request) {
                         request.accept();
                         element_fullscreen(request.toggleOn());
                     });
}

void QtWindow::show() {
    if (!window_) return;
    window_->show();
    // Qt WebEngine 6.8 keeps a hidden view's new size from the engine until the view is shown,
    // so a page started in the constructor was laid out first at the size the view had then
    // and again at the final one (seen: 1264x752, then 1264x733 at a scale of 1.5, each start).
    // There the first page starts once the window is shown; the window is then made anew once
    // for the view's render widget. 6.4 takes the hidden view's size at once, and starts it in
    // the constructor.
    if (first_page_) page_->load(*std::exchange(first_page_, std::nullopt));
}

QtWindow::~QtWindow() {
    if (window_) delete window_.data();
}

Result<bool> QtWindow::is_fullscreen() const {
    if (!window_) return make_error("the window no longer exists");
    return window_->isFullScreen();
}

void QtWindow::element_fullscreen(bool on) {
    if (!window_) return;
    if (on == element_fullscreen_) return;
    element_fullscreen_ = on;
    if (on) {
        state_before_element_ = window_->windowState();
        window_->showFullScreen();
        show_fullscreen_notice();
        return;
    }
    if (fullscreen_notice_) fullscreen_notice_->hide();
    if (state_before_element_ & Qt::WindowFullScreen) return;
    if (state_before_element_ & Qt::WindowMaximized) {
        window_->showMaximized();
    } else {
        window_->showNormal();
    }
}

// A moment's notice of the way out, as browsers give, whichever way full screen began.
void QtWindow::show_fullscreen_notice() {
    if (!fullscreen_notice_) {
        fullscreen_notice_ = new Notice(texts::fullscreen_notice(), window_);
        fullscreen_notice_->setObjectName(QStringLiteral("orvanta-fullscreen-notice"));
        fullscreen_notice_->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(32, 32, 32, 220); color: white; padding: 12px 20px; border-radius: 8px; }"));
    }
    Notice* notice = fullscreen_notice_;
    notice->adjustSize();
    const QSize screen = window_->screen() ? window_->screen()->size() : window_->size();
    notice->move((screen.width() - notice->width()) / 2, 40);
    notice->appear(NOTICE_TIME);
}

void QtWindow::leave_or_enter_fullscreen(bool enter) {
    if (!window_) return;
    // An element's own full screen, begun outside the window's, ends as the page's does today:
    // the window goes back to how it was before.
    if (!enter && element_fullscreen_ && !(state_before_element_ & Qt::WindowFullScreen)) {
        page_->triggerAction(QWebEnginePage::ExitFullScreen);
        return;
    }
    static_cast<void>(set_fullscreen(enter));
}

Status QtWindow::set_fullscreen(bool fullscreen) {
    if (!window_) return make_error("the window no longer exists");
    // The menu's full screen outlasts an element's that began before it.
    if (fullscreen && element_fullscreen_) state_before_element_ |= Qt::WindowFullScreen;
    // Leaving the menu's full screen also ends an element's.
    if (!fullscreen && element_fullscreen_) {
        state_before_element_ = Qt::WindowNoState;
        page_->triggerAction(QWebEnginePage::ExitFullScreen);
    }
    if (fullscreen) {
        window_->showFullScreen();
        show_fullscreen_notice();
    } else {
        if (fullscreen_notice_) fullscreen_notice_->hide();
        window_->showNormal();
    }
    return {};
}

void QtWindow::set_menu_bar(QMenuBar* bar) {
    if (!window_) return;
    allow_keyboard_mode(bar);
    window_->setMenuBar(bar);
    has_menu_ = true;
    // The inner size is the web view's own area; the menu bar comes on top of it.
    if (!window_->isFullScreen() && !window_->isMaximized()) {
        const int bar_height = bar->sizeHint().height();
        const window::WindowFit fit = fit_on_screen(bar_height);
        // Before the window is shown the view keeps the size its page starts at (see the
        // constructor), which on a small screen now leaves room for the bar.
        if (!window_->isVisible()) view_->resize(fit.inner.width, fit.inner.height);
        view_->setMinimumSize(fit.min_inner.width, fit.min_inner.height);
        window_->resize(fit.inner.width, fit.inner.height + bar_height);
    }
}

// On a screen too small for the window's sizes, the largest that fits, frame and menu bar
// included: a window taller than the screen hides the page's bottom edge and, under a
// minimum larger than the screen, keeps it hidden even when maximised. Before the window
// is first shown its frame is not known, and the usual one is allowed for.
window::WindowFit QtWindow::fit_on_screen(int menu_bar) const {
    const auto round = [](double value) { return static_cast<int>(std::lround(value)); };
    window::WindowFitInput input;
    input.inner = {round(inner_size_.width), round(inner_size_.height)};
    input.min_inner = {round(min_inner_size_.width), round(min_inner_size_.height)};
    input.menu_bar = menu_bar;
    const QScreen* screen = window_ ? window_->screen() : nullptr;
    if (!screen) return {input.inner, input.min_inner};
    const QSize available = screen->availableGeometry().size();
    input.available = {available.width(), available.height()};
    const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
    input.frame = window_->isVisible() && frame.height() > 0 ? window::FitSize{frame.width(), frame.height()}
                                                              : window::FRAME_ALLOWANCE;
    return window::fit_window(input);
}

}  // namespace orvanta::toolkit::qt
