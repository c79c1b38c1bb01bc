#include "toolkit/qt/application/qt_application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QBuffer>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/platform.h"
#include "toolkit/ops/channel_script.h"
#include "toolkit/ops/spelling.h"
#include "toolkit/qt/channel/content_scheme.h"
#include "toolkit/qt/engine/engine_settings.h"
#include "toolkit/qt/handover/instance_channel.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/channel/page_channel.h"
#include "toolkit/qt/engine/page_features.h"
#include "toolkit/qt/page_objects/page_resources.h"
#include "toolkit/qt/window/window_ops.h"
#include "toolkit/qt/engine/qt_translations.h"
#include "toolkit/qt/window/qt_window.h"
#include "toolkit/qt/engine/web_storage.h"
#include "toolkit/qt/engine/engine_accessibility.h"
#include "toolkit/qt/window/window_habits.h"

namespace orvanta::toolkit::qt {

// ---------------------------------------------------------------- QtApplication

namespace {

// The application whose event loop runs, for an exit that comes from inside it.
QtApplication* running = nullptr;

// The names of the files in the folder the engine takes its spelling dictionaries from: the
// one its variable names (the shell sets it for its own folders, application_builder.cpp),
// else the one in Qt's data folder.
std::vector<std::string> engine_dictionary_files() {
    QString path = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
    if (path.isEmpty()) path = QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/qtwebengine_dictionaries");
    std::vector<std::string> names;
    for (const QString& name : QDir(path).entryList({QStringLiteral("*.bdic")}, QDir::Files | QDir::Readable)) {
        names.push_back(name.toStdString());
    }
    return names;
}

}  // namespace

QtApplication::QtApplication(std::unique_ptr<QApplication> qapp, config::EmbeddedConfig config,
                             std::vector<std::unique_ptr<Service>> services, SetupStep setup,
                             Result<std::unique_ptr<platform::FileLock>> storage, QString channel)
    : qapp_(std::move(qapp)),
      config_(std::move(config)),
      services_(std::move(services)),
      setup_(std::move(setup)),
      shortcuts_(std::make_unique<ShortcutRouter>()) {
    for (auto& service : services_) {
        if (!opener_) opener_ = dynamic_cast<Opener*>(service.get());
        if (!deep_links_) deep_links_ = dynamic_cast<DeepLinks*>(service.get());
    }

    open_profile(std::move(storage), std::move(channel));
    install_channel();
    // After the engine has started with the profile, so that no handler of its own replaces ours.
    watch_end_requests();

    // Spelling in the user's language first, in those of Turkish and English the engine has a
    // dictionary for. The engine keeps the words a user adds in the storage folder.
    QStringList languages;
    for (const std::string& language : ops::spelling_languages(QLocale::system().language() == QLocale::English,
                                                               engine_dictionary_files())) {
        languages.append(QString::fromStdString(language));
    }
    profile_->setSpellCheckLanguages(languages);
    profile_->setSpellCheckEnabled(!languages.isEmpty());
    QObject::connect(profile_, &QWebEngineProfile::downloadRequested, profile_,
                     [this](QWebEngineDownloadRequest* request) { download_requested(request); });

    page_features_ = new PageFeatures(
        config_, profile_, platform::make_desktop_notifications(config_.product_name, config_.identifier),
        // A notification's click brings the application's window to the front.
        [this] { bring_to_front({}); });

    set_default_window_icon();
    launcher_ = platform::make_launcher_progress(config_.identifier + ".desktop");
    accessibility_ = std::make_unique<EngineAccessibility>();

    qapp_->installEventFilter(shortcuts_.get());

    add_operations();
}

// The profile on the user's storage folder, with its schemes; and the hand-over channel when
// this shell holds the folder.
void QtApplication::open_profile(Result<std::unique_ptr<platform::FileLock>> storage, QString channel) {
    // Storage persists across runs in the per-user data folder named after the identifier;
    // the engine's default profile keeps everything in memory and would log the user out.
    const QString identifier = QString::fromStdString(config_.identifier);
    storage_ = std::make_unique<WebStorage>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(identifier),
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(identifier), identifier,
        stderr_diagnostics(), std::move(storage));
    // The shell that holds the folder is the one a second start of the user hands over to.
    if (storage_->owns_folder()) {
        instance_ = std::make_unique<InstanceServer>(
            std::move(channel), [this](const startup::Handover& handover) { take_handover(handover); },
            stderr_diagnostics(), nullptr);
        (void)instance_->listen();  // without a channel, a second start works on a copy
    }
    profile_ = new QWebEngineProfile(identifier, qapp_.get());
    profile_->setPersistentStoragePath(storage_->storage_path());
    profile_->setCachePath(storage_->cache_path());
    apply_engine_settings(*profile_);
    // The engine has read its switches with its first profile.
    restore_user_engine_switches();
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(config_.content_scheme),
                                      new ContentSchemeHandler(config_.policy_text(), config_.content_files, profile_));
}

// The call channel's transport, and the events it delivers.
void QtApplication::install_channel() {
    channel_ = new ChannelSchemeHandler(
        ChannelHost{
            [this](const ChannelRequest& request) { return admit_document(request); },
            [this](const ChannelRequest& request, const std::string& window) {
                return answer_page_call(request, window);
            },
            [](const ChannelRequest& request) { return ops::encode_reply(ops::refusal(request.operation)); },
            [this](const std::string& document) {
                events_.drop_document(document);
                if (resources_) resources_->release_document(document);
            },
            [this](const std::string& document) { return events_.take(document); }},
        profile_);
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(config_.channel_scheme), channel_);
    events_.on_ready([this](std::string_view document) {
        if (channel_) channel_->events_waiting(std::string(document));
    });
}

// A shutdown, a logout or a closed terminal ends the shell as a click on each window's close
// button does: the event loop returns, the pages and the profile end in order, and the
// engine writes cookies and local storage to disk on its way out.
void QtApplication::watch_end_requests() {
    end_requests_ = platform::watch_end_requests();
    if (end_requests_->descriptor() < 0) return;
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(end_requests_->descriptor()), QSocketNotifier::Read,
                                         qapp_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, qapp_.get(), [this, notifier] {
        if (!end_requests_->take()) return;
        notifier->setEnabled(false);
        if (page_features_) page_features_->withdraw_prompts();
        for (auto& [label, window] : windows_) {
            if (QMainWindow* widget = window->widget()) widget->close();
        }
        // Whatever stayed open (a window that refused to close) ends with the event loop.
        QApplication::quit();
    });
}

// Every window that is given no icon of its own shows the default one.
void QtApplication::set_default_window_icon() {
    const config::WindowIcon& icon = config_.default_window_icon;
    if (icon.width > 0 && icon.rgba.size() == std::size_t{icon.width} * icon.height * 4) {
        const QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                           static_cast<qsizetype>(icon.width) * 4, QImage::Format_RGBA8888);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }

}

// What pages may call: the application's, the windows', events, host objects, the services'.
void QtApplication::add_operations() {
    ops::add_application_operations(operations_, engine_description());
    add_window_operations(operations_,
                          WindowDirectory{[this] { return open_window_labels(); },
                                          [this](std::string_view label) { return open_window(label); }});
    ops::add_event_operations(operations_, events_);
    resources_ = std::make_unique<PageResources>(ResourceHost{
        [this] { return open_window_labels(); },
        [this](std::string_view label) { return open_window(label); },
        [this](QtWindow& window, QMenu* page_menu) { show_menu_bar(window, page_menu); },
        [this](std::string_view document, std::string_view event, const nlohmann::json& payload) {
            events_.emit_to_document(document, event, payload);
        },
        config_.identifier, config_.product_name});
    resources_->add_operations(operations_);
    for (auto& service : services_) {
        service->add_page_operations(operations_);
        service->listen_to_events(events_);
    }
}

Result<std::string> QtApplication::admit_document(const ChannelRequest& request) const {
    // The window is the one whose page the engine sent the request from (its interceptor
    // wrote the secret); the document is the request's initiator as the engine knows it.
    const auto secret = window_secrets_.find(request.secret);
    if (request.secret.isEmpty() || secret == window_secrets_.end() || !open_window(secret->second)) {
        return make_error("no window of ours sent the request");
    }
    const auto document = document_address(request.initiator);
    if (!document || !config::is_own_page(*document, config_)) return make_error("not one of the application's pages");
    return secret->second;
}

std::optional<url::Url> QtApplication::document_address(const QUrl& initiator) {
    if (!initiator.isValid() || initiator.isRelative()) return std::nullopt;
    auto parsed = from_qurl(initiator);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

std::string QtApplication::answer_page_call(const ChannelRequest& request, const std::string& window) {
    const std::optional<url::Url> document = document_address(request.initiator);
    permissions::Caller caller{{}, {}, document ? &*document : nullptr};
    if (QtWindow* open = open_window(window)) {
        caller.window = window;
        caller.webview = open->webview().label();
    }
    return ops::encode_reply(ops::handle_page_call(operations_, *this, config_, request.operation, request.args,
                                                   caller, request.document));
}

void QtApplication::take_handover(const startup::Handover& handover) {
    if (!handover.link.empty()) {
        events_.emit(ops::DEEP_LINK_ARRIVAL_EVENT, std::nullopt, nlohmann::json::array({handover.link}));
    }
    bring_to_front(handover.activation_token);
}

void QtApplication::bring_to_front(const std::string& activation_token) {
    for (auto& [label, window] : windows_) {
        QMainWindow* widget = window->widget();
        if (!widget) continue;
        // Wayland's activation takes the token the desktop gave the start the user made, so
        // that focus-stealing prevention lets the window through. Qt reads it from the
        // environment, which holds it only while the window is activated.
        if (widget->isMinimized()) widget->showNormal();
        widget->raise();
        platform::with_activation_token(activation_token, [widget] { widget->activateWindow(); });
        return;
    }
}

QtApplication::~QtApplication() {
    instance_.reset();
    qapp_->removeEventFilter(shortcuts_.get());
    // The pages' open requests end with them below; nothing of ours hears of it any more.
    if (channel_) channel_->detach();
    // The pages' menus and tray icons while the windows that show them still exist.
    resources_.reset();
    // Pages before their profile, the profile before the application object.
    windows_.clear();
    delete profile_;
    profile_ = nullptr;
}

int QtApplication::run() {
    QTimer::singleShot(0, qapp_.get(), [this] {
        setting_up_ = true;
        if (setup_) (void)setup_(*this);
        setting_up_ = false;
        // The set-up step's windows are mapped only now, at their final size: the menu bar
        // it installs after creating the main window makes that window taller, and a web view
        // that changes size after it was shown, while its first page is starting, delays the
        // page's load event by 0.1-0.2 s. In this same turn of the event loop, not a later
        // one: showing a window costs the main thread tens of milliseconds, which then falls
        // between the engine's first navigation steps instead of before them (bench/README.md).
        for (auto& [label, window] : windows_) window->show();
        if (!start_token_.empty()) bring_to_front(std::exchange(start_token_, {}));
    });
    // When the X server goes away (ended or crashed), Qt's X11 support, or Xlib's I/O error
    // handler under it, ends the process with exit(1) from inside the event loop. The pages
    // and the profile are then ended here, on the way out, so that the engine still writes
    // the local storage it holds (measured: kept, where without this it was lost).
    static const bool registered = std::atexit([] {
        if (QtApplication* app = std::exchange(running, nullptr)) app->end_without_display();
    }) == 0;
    (void)registered;
    running = this;
    const int status = QApplication::exec();
    running = nullptr;
    return status;
}

void QtApplication::end_without_display() {
    // Nothing that speaks to the display: the windows stay as they are. The pages go, then
    // their profile, which hands its storage to the engine's own threads to write.
    for (auto& [label, window] : windows_) {
        delete window->page();
    }
    delete profile_;
    profile_ = nullptr;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The rest of the exit is Qt's and the engine's own teardown, which on 6.8 without a
    // display ends in a segmentation fault (status -11). The process ends here instead, with
    // the status of the exit that brought it here: only Qt's display connection ends the
    // process with exit() while the event loop runs, and it uses 1. The local storage is
    // kept on 6.8 so (measured); 6.4 writes it only in that teardown, which it survives.
    std::fflush(nullptr);
    std::_Exit(1);
#endif
}

Status QtApplication::create_window(WindowDescription description) {
    if (description.label.empty()) return make_error("a window needs a label");
    if (find_window(description.label)) {
        return make_error("a window labelled \"" + description.label + "\" already exists");
    }
    std::string label = description.label;
    // The channel first, so that every later script and the page find it, in frames too:
    // each document calls as itself. The services' link-click scripts last, in
    // registration order.
    description.init_scripts.insert(
        description.init_scripts.begin(),
        {InitScript{ops::channel_script(), false, InitScript::World::Page},
         InitScript{ops::channel_world_script(config_.channel_scheme, channel_->hold_key().toStdString(),
                                              CHANNEL_CARRIER),
                    false, InitScript::World::Shell}});
    for (const auto& service : services_) {
        for (std::string_view script : service->page_scripts()) {
            description.init_scripts.push_back(InitScript{std::string(script), true});
        }
    }
    auto window = std::make_unique<QtWindow>(std::move(description), profile_);
    const QByteArray secret = make_window_secret();
    window->page()->setUrlRequestInterceptor(
        new ChannelInterceptor(QByteArray::fromStdString(config_.channel_scheme), secret, window->page()));
    window_secrets_[secret] = label;
    page_features_->attach(window->page(), window->widget());
    new WindowHabits(window->widget(), window->view(), storage_->storage_path(),
                     QString::fromStdString(config_.product_name), [this] { return icon_data_url(); });
    // A document's listeners and host objects go when the engine ends its hold, which it
    // does when the document goes; and every document of a window with the window. Not in
    // the page's context: a widget's children, the page among them, are gone by the time it
    // reports its own destruction.
    QObject::connect(window->widget(), &QObject::destroyed, qapp_.get(), [this, label] {
        if (const auto it = windows_.find(label); it != windows_.end()) it->second->widget_going();
        if (channel_) channel_->close_window(label);
    });
    if (menu_) window->set_menu_bar(make_menu_bar(*window));
    if (!setting_up_) window->show();
    windows_[label] = std::move(window);
    return {};
}

Window* QtApplication::find_window(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || !it->second->widget()) return nullptr;
    return it->second.get();
}

Status QtApplication::install_menu(const MenuBar& bar) {
    menu_ = bar;
    for (auto& [label, window] : windows_) {
        if (window->widget() && !window->has_own_menu()) window->set_menu_bar(make_menu_bar(*window));
    }
    return {};
}

void QtApplication::on_menu_event(MenuHandler handler) { menu_handlers_.push_back(std::move(handler)); }

void QtApplication::run_later(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, qapp_.get(), std::move(task));
}

QString QtApplication::icon_data_url() const {
    const QPixmap pixmap = QApplication::windowIcon().pixmap(128, 128);
    if (pixmap.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

std::vector<std::string> QtApplication::open_window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) {
        if (window->widget()) labels.push_back(label);
    }
    return labels;
}

QtWindow* QtApplication::open_window(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() || !it->second->widget() ? nullptr : it->second.get();
}

QtWindow* QtApplication::window_of(const QObject* page) {
    for (auto& [label, window] : windows_) {
        if (window->widget() && window->page() == page) return window.get();
    }
    return nullptr;
}

}  // namespace orvanta::toolkit::qt
