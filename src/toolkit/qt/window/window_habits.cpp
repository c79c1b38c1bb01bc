#include "toolkit/qt/window/window_habits.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QNetworkInformation>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>
#include <cmath>

#include "navigation/offline_page.h"
#include "platform/platform.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/window/notice.h"
#include "toolkit/qt/window/shell_texts.h"
#include "toolkit/qt/engine/web_storage.h"

namespace orvanta::toolkit::qt {
namespace {

constexpr std::chrono::milliseconds NOTICE_TIME{1500};
// Long enough for a slow network to answer, short enough that a hanging one is not a blank
// window for long.
constexpr int HANG_MS = 8000;
// Whether the window shows something of its page, as the engine knows it: a document that
// committed (not the empty one a hanging first load leaves) and painted, or that has been
// parsed (a hidden window paints nothing). Read in a world of the shell's own, where a
// page's script cannot change what these names answer.
constexpr char SHOWN_SCRIPT[] =
    "location.href !== 'about:blank' && "
    "(performance.getEntriesByType('paint').length > 0 || document.readyState !== 'loading')";
// The engine applies its own step for a Control+wheel the page left alone; the shell then
// moves to the next of its levels from where it was.
constexpr int WHEEL_SETTLE_MS = 100;

std::optional<QKeyCombination> key_combination(std::string_view accelerator) {
    auto chord = parse_accelerator(accelerator, IS_MACOS);
    if (!chord) return std::nullopt;
    if (chord->key == "Plus") chord->key = "+";
    const auto sequence = to_key_sequence(*chord);
    if (!sequence) return std::nullopt;
    return (*sequence)[0];
}

}  // namespace

WindowHabits::WindowHabits(QMainWindow* window, QWebEngineView* view, QString storage_folder, QString product_name,
                           std::function<QString()> icon_src)
    : QObject(view),
      window_(window),
      view_(view),
      page_(view->page()),
      zoom_file_(QDir(storage_folder).filePath(to_qstring(window::ZOOM_LEVELS_FILE))),
      product_name_(std::move(product_name)),
      icon_source_(std::move(icon_src)) {
    for (const window::WindowKey& key : window::WINDOW_KEYS) {
        if (auto combination = key_combination(key.accelerator)) keys_.emplace_back(*combination, key.action);
    }
    // Nothing but a regular file of a bounded size is read: a link, a pipe or a huge file put
    // there instead leaves the levels at their defaults.
    if (const auto kept = platform::read_own_file(file_system_path(zoom_file_), window::ZOOM_LEVELS_MAX_BYTES)) {
        zoom_memory_ = window::ZoomMemory::from_json(*kept);
    }
    retry_timer_.setSingleShot(true);
    hang_timer_.setSingleShot(true);
    QObject::connect(&retry_timer_, &QTimer::timeout, this, [this] { retry(); });
    QObject::connect(&hang_timer_, &QTimer::timeout, this, [this] {
        if (anything_shown_) return;
        // The load event may wait for one slow image of a page the user already works in.
        when_shown([this](bool shown) {
            if (shown) {
                anything_shown_ = true;
            } else if (!anything_shown_) {
                show_offline(std::nullopt);
            }
        });
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged, this, [this] { apply_host_zoom(); });
    QObject::connect(page_, &QWebEnginePage::loadingChanged, this,
                     [this](const QWebEngineLoadingInfo& info) { loading_changed(info); });
    hang_timer_.start(HANG_MS);
    QCoreApplication::instance()->installEventFilter(this);
    apply_host_zoom();
}

WindowHabits::~WindowHabits() { QCoreApplication::instance()->removeEventFilter(this); }

bool WindowHabits::eventFilter(QObject* watched, QEvent* event) {
    if (!view_ || !window_) return false;
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        // A key the page left unhandled comes back to the view's widgets, not to the engine's
        // input child the user typed into: what reaches the view or the window itself is a
        // key the page did not want, or one pressed while the page had no focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched != view_ && watched != window_) return false;
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key->key()));
        for (const auto& [combination, action] : keys_) {
            if (combination != pressed) continue;
            act(action);
            return true;
        }
        return false;
    }
    if (type == QEvent::MouseButtonRelease || type == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !(widget == view_ || view_->isAncestorOf(widget)) || !event->spontaneous()) return false;
        if (type == QEvent::Wheel) {
            if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) {
                QTimer::singleShot(WHEEL_SETTLE_MS, this, [this] { wheel_zoomed(); });
            }
            return false;
        }
        // The page sees the button too; the window moves through its history as browsers do.
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::BackButton) act(window::WindowAction::Back);
        if (button == Qt::ForwardButton) act(window::WindowAction::Forward);
    }
    return false;
}

void WindowHabits::act(window::WindowAction action) {
    // History and reload go through the page like the user's own: the navigation hook still
    // judges every address.
    switch (action) {
        case window::WindowAction::Back:
            page_->triggerAction(QWebEnginePage::Back);
            return;
        case window::WindowAction::Forward:
            page_->triggerAction(QWebEnginePage::Forward);
            return;
        case window::WindowAction::Reload:
            page_->triggerAction(QWebEnginePage::Reload);
            return;
        case window::WindowAction::ReloadBypassingCache:
            page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
            return;
        default:
            break;
    }
    if (const auto level = window::zoom_after(action, level_)) set_zoom(*level, true);
}

void WindowHabits::set_zoom(double level, bool announce) {
    level_ = level;
    page_->setZoomFactor(level);
    if (!announce) return;
    const QByteArray host = page_->url().host(QUrl::FullyEncoded).toUtf8();
    zoom_memory_.remember(std::string_view(host.constData(), static_cast<std::size_t>(host.size())), level);
    // A level that cannot be kept still applies now; nobody is helped by a line about it.
    static_cast<void>(platform::write_own_file(file_system_path(zoom_file_), zoom_memory_.to_json()));
    show_notice(texts::zoom_notice(window::zoom_percent(level)));
}

void WindowHabits::apply_host_zoom() {
    const QUrl url = page_->url().isEmpty() ? page_->requestedUrl() : page_->url();
    const QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.isEmpty()) return;
    const double level = zoom_memory_.level(std::string_view(host.constData(), static_cast<std::size_t>(host.size())));
    if (std::abs(level - level_) > 1e-6 || std::abs(page_->zoomFactor() - level) > 1e-6) set_zoom(level, false);
}

void WindowHabits::wheel_zoomed() {
    const double now = page_->zoomFactor();
    if (std::abs(now - level_) < 1e-6) return;  // the page kept the wheel
    set_zoom(window::zoom_step(level_, now > level_), true);
}

void WindowHabits::loading_changed(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            if (!info.isErrorPage()) {
                anything_shown_ = true;
                hang_timer_.stop();
                retry_timer_.stop();
                failed_.clear();
                still_connecting_ = false;
                attempts_ = 0;
            }
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            break;
    }
    anything_shown_ = true;
    hang_timer_.stop();
    // An HTTP status is the application's own page, shown as served.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) {
        return;
    }
    const int code = info.errorCode() > 0 ? -info.errorCode() : info.errorCode();
    const auto failure = load_failure(code);
    if (!failure) return;
    failed_ = info.url();
    show_offline(code);
    // Only the button tries again after a failure that waiting cannot mend.
    retries_ = retries_by_itself(*failure);
    if (retries_) schedule_retry();
}

void WindowHabits::schedule_retry() {
    retry_timer_.start(std::chrono::milliseconds(retry_delay(attempts_)));
    ++attempts_;
}

void WindowHabits::watch_network() {
    // The system says when the network comes back, where it can; otherwise the waits do.
    // Loaded only once a load has failed: the backend's plugin and its first question to the
    // system cost about 6 ms, which a start that reaches the network should not wait for.
    if (network_watched_) return;
    network_watched_ = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                         [this](QNetworkInformation::Reachability reachability) {
                             if (reachability != QNetworkInformation::Reachability::Online || failed_.isEmpty() ||
                                 !retries_) {
                                 return;
                             }
                             if (!still_connecting_) {
                                 retry();
                                 return;
                             }
                             // The load that was still connecting may have shown its page since.
                             when_shown([this](bool shown) {
                                 if (!shown) {
                                     retry();
                                 } else {
                                     failed_.clear();
                                     still_connecting_ = false;
                                 }
                             });
                         });
    }
}

void WindowHabits::show_offline(std::optional<int> net_error) {
    watch_network();
    OfflinePage page;
    page.product_name = product_name_.toStdString();
    if (!icon_src_) icon_src_ = icon_source_ ? icon_source_() : QString();
    page.icon_src = icon_src_->toStdString();
    std::optional<LoadFailure> failure;
    if (net_error) failure = load_failure(*net_error).value_or(LoadFailure::OtherNetwork);
    page.words = texts::offline_words(failure);
    const QUrl address = failed_.isEmpty() ? page_->requestedUrl() : failed_;
    page.address = address.toString(QUrl::FullyEncoded).toStdString();
    // Still waiting: the window must not stay blank, and the load goes on.
    if (!net_error) failed_ = address;
    still_connecting_ = !net_error;
    if (!net_error) retries_ = true;
    // Into the engine's error document (or the empty one a hanging first load leaves), in a
    // world of the shell's own.
    page_->runJavaScript(QString::fromStdString(offline_page_script(page)), QWebEngineScript::ApplicationWorld);
}

void WindowHabits::when_shown(std::function<void(bool)> answer) {
    QPointer<WindowHabits> self(this);
    page_->runJavaScript(QString::fromLatin1(SHOWN_SCRIPT), QWebEngineScript::ApplicationWorld,
                         [self, answer = std::move(answer)](const QVariant& shown) {
                             if (self) answer(shown.toBool());
                         });
}

void WindowHabits::retry() {
    if (failed_.isEmpty()) return;
    retry_timer_.stop();
    // A load still connecting has no page of the shell's to keep; it starts over.
    if (still_connecting_) {
        page_->load(failed_);
        return;
    }
    // A load that fails again makes a new error document and loses the focus and what a
    // screen reader was told; the page asks the network first and loads only once it answers.
    QPointer<WindowHabits> self(this);
    page_->runJavaScript(QString::fromStdString(offline_probe_script()), QWebEngineScript::ApplicationWorld,
                         [self](const QVariant& asked) {
                             if (!self || self->failed_.isEmpty()) return;
                             if (!asked.toBool()) {
                                 self->page_->load(self->failed_);
                                 return;
                             }
                             self->schedule_retry();
                         });
}

void WindowHabits::show_notice(const QString& text) {
    if (!window_) return;
    if (!notice_) {
        notice_ = new Notice(QString(), window_);
        notice_->setObjectName(QStringLiteral("orvanta-zoom-notice"));
        notice_->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(32, 32, 32, 220); color: white; padding: 8px 16px; border-radius: 8px; }"));
    }
    notice_->setText(text);
    notice_->adjustSize();
    notice_->move(window_->width() - notice_->width() - 24, (window_->menuWidget() ? window_->menuWidget()->height() : 0) + 16);
    notice_->appear(NOTICE_TIME);
}

}  // namespace orvanta::toolkit::qt
