#include "toolkit/qt/qt_window.h"

#include <QDialog>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cmath>

#include "toolkit/qt/download_strip.h"

namespace orvanta::toolkit::qt {

Result<url::Url> from_qurl(const QUrl& url) {
    const QByteArray encoded = url.toEncoded(QUrl::FullyEncoded);
    return url::parse(std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}

QUrl to_qurl(const url::Url& url) {
    return QUrl::fromEncoded(QByteArray::fromStdString(url.href()), QUrl::StrictMode);
}

// ---------------------------------------------------------------- ShellPage

ShellPage::ShellPage(QWebEngineProfile* profile, const WindowHooks& hooks, QObject* parent)
    : QWebEnginePage(profile, parent), hooks_(hooks) {}

bool ShellPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Main-frame and sub-frame navigations, redirects included, take the same road.
    if (!hooks_.navigation) return true;
    auto parsed = from_qurl(url);
    if (!parsed) {
        // The engine's own address that our parser cannot read: nothing to decide on, so
        // the web view does not go there.
        return false;
    }
    return hooks_.navigation(parsed.value());
}

// ---------------------------------------------------------------- QtWebView

QtWebView::QtWebView(std::string label, QWebEngineView* view) : label_(std::move(label)), view_(view) {}

Status QtWebView::navigate(const url::Url& target) {
    if (!view_) return make_error("the web view no longer exists");
    const QUrl url = to_qurl(target);
    if (!url.isValid()) return make_error("the engine cannot load " + target.href());
    if (!first_load_started_) {
        waiting_.push_back(url);
        return {};
    }
    view_->page()->load(url);
    return {};
}

void QtWebView::first_load_started() {
    if (first_load_started_) return;
    first_load_started_ = true;
    // Each load replaces the one before, so the window ends on the last, as if they had
    // been asked for one after the other.
    const std::vector<QUrl> waiting = std::move(waiting_);
    waiting_.clear();
    for (const QUrl& url : waiting) {
        if (view_) view_->page()->load(url);
    }
}

Status QtWebView::evaluate_script(std::string_view script) {
    if (!view_) return make_error("the web view no longer exists");
    view_->page()->runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())),
                                 QWebEngineScript::MainWorld);
    return {};
}

Status QtWebView::print() {
    if (!view_) return make_error("the web view no longer exists");
    // The engine prints one job at a time, and the printer must live until it is done.
    if (printing_) return make_error("a print job is already in progress");
    printing_ = true;
    auto* printer = new QPrinter(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer, view_->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QWebEngineView* view = view_;
    QObject::connect(dialog, &QDialog::finished, view, [this, view, printer](int result) {
        if (result != QDialog::Accepted) {
            delete printer;
            printing_ = false;
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(view, &QWebEngineView::printFinished, view,
                                       [this, printer, connection](bool) {
                                           QObject::disconnect(*connection);
                                           delete printer;
                                           printing_ = false;
                                       });
        view->print(printer);
    });
    dialog->open();
    return {};
}

// ---------------------------------------------------------------- QtWindow

QtWindow::QtWindow(WindowDescription description, QWebEngineProfile* profile)
    : label_(std::move(description.label)),
      hooks_(std::move(description.hooks)),
      inner_size_(description.inner_size) {
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromStdString(description.title));
    window_ = window;

    view_ = new QWebEngineView(window);
    page_ = new ShellPage(profile, hooks_, view_);
    view_->setPage(page_);

    QWebEngineSettings* settings = page_->settings();
    // Every navigation to a scheme the engine does not handle must reach the hook, which
    // alone decides what goes to the operating system.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

    for (const auto& init : description.init_scripts) {
        QWebEngineScript script;
        script.setName(QStringLiteral("orvanta-init"));
        script.setSourceCode(QString::fromStdString(init.source));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(!init.top_level_only);
        page_->scripts().insert(script);
    }

    webview_ = std::make_unique<QtWebView>(label_, view_);

    QObject::connect(page_, &QWebEnginePage::titleChanged, view_, [this](const QString& title) {
        if (hooks_.title_changed) {
            const QByteArray utf8 = title.toUtf8();
            hooks_.title_changed(*webview_, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        }
    });
    // loadFinished too: a first load that fails before it starts must not hold the others.
    QObject::connect(page_, &QWebEnginePage::loadStarted, view_, [this] { webview_->first_load_started(); });
    QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [this] { webview_->first_load_started(); });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, view_,
                     [this](QWebEngineNewWindowRequest& request) {
                         // Not opening the request in a page declines it: no window appears.
                         if (!hooks_.new_window) return;
                         QUrl requested = request.requestedUrl();
                         if (requested.isEmpty()) requested = QUrl(QStringLiteral("about:blank"));
                         if (auto parsed = from_qurl(requested)) hooks_.new_window(parsed.value());
                     });
    QObject::connect(page_, &QWebEnginePage::fullScreenRequested, view_,
                     [window](QWebEngineFullScreenRequest request) {
                         request.accept();
                         if (request.toggleOn()) {
                             window->showFullScreen();
                         } else {
                             window->showNormal();
                         }
                     });

    // The toolkit installs no drop handling of its own: the web view passes drops to the page.
    window->setCentralWidget(view_);
    download_strip_ = new DownloadStrip(window, view_);
    view_->setMinimumSize(static_cast<int>(std::lround(description.min_inner_size.width)),
                          static_cast<int>(std::lround(description.min_inner_size.height)));
    window->resize(static_cast<int>(std::lround(inner_size_.width)),
                   static_cast<int>(std::lround(inner_size_.height)));
    page_->load(to_qurl(description.initial_url));
}

void QtWindow::show() {
    if (window_) window_->show();
}

QtWindow::~QtWindow() {
    if (window_) delete window_.data();
}

Result<bool> QtWindow::is_fullscreen() const {
    if (!window_) return make_error("the window no longer exists");
    return window_->isFullScreen();
}

Status QtWindow::set_fullscreen(bool fullscreen) {
    if (!window_) return make_error("the window no longer exists");
    if (fullscreen) {
        window_->showFullScreen();
    } else {
        window_->showNormal();
    }
    return {};
}

void QtWindow::set_menu_bar(QMenuBar* bar) {
    if (!window_) return;
    window_->setMenuBar(bar);
    has_menu_ = true;
    // The inner size is the web view's own area; the menu bar comes on top of it.
    if (!window_->isFullScreen() && !window_->isMaximized()) {
        window_->resize(static_cast<int>(std::lround(inner_size_.width)),
                        static_cast<int>(std::lround(inner_size_.height)) + bar->sizeHint().height());
    }
}

}  // namespace orvanta::toolkit::qt
