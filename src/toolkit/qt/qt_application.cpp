#include "toolkit/qt/qt_application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QBuffer>
#include <QKeyEvent>
#include <QLocale>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <algorithm>
#include <type_traits>
#include <utility>

#include "menu/menu_model.h"
#include "navigation/download_names.h"
#include "platform/platform.h"
#include "toolkit/accelerator.h"
#include "toolkit/qt/content_scheme.h"
#include "toolkit/ops/channel_script.h"
#include "toolkit/qt/download_strip.h"
#include "toolkit/qt/engine_settings.h"
#include "toolkit/qt/instance_channel.h"
#include "toolkit/qt/menu_support.h"
#include "toolkit/qt/page_channel.h"
#include "toolkit/qt/page_features.h"
#include "toolkit/qt/page_resources.h"
#include "toolkit/qt/window_ops.h"
#include "toolkit/qt/qt_translations.h"
#include "toolkit/qt/qt_window.h"
#include "toolkit/qt/web_storage.h"
#include "toolkit/qt/window_habits.h"

namespace orvanta::toolkit::qt {

// ---------------------------------------------------------------- QtApplication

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
                                      new ContentSchemeHandler(config_.policy_text(), profile_));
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
    // Spelling in the user's language first, Turkish and English both. The engine keeps the
    // words a user adds in the storage folder.
    QStringList languages{QStringLiteral("tr-TR"), QStringLiteral("en-US")};
    if (QLocale::system().language() == QLocale::English) languages.swapItemsAt(0, 1);
    profile_->setSpellCheckLanguages(languages);
    profile_->setSpellCheckEnabled(true);
    QObject::connect(profile_, &QWebEngineProfile::downloadRequested, profile_,
                     [this](QWebEngineDownloadRequest* request) { download_requested(request); });

    page_features_ = new PageFeatures(
        config_, profile_, platform::make_desktop_notifications(config_.product_name, config_.identifier),
        // A notification's click brings the application's window to the front.
        [this] { bring_to_front({}); });

    // Every window that is given no icon of its own shows the default one.
    const config::WindowIcon& icon = config_.default_window_icon;
    if (icon.width > 0 && icon.rgba.size() == std::size_t{icon.width} * icon.height * 4) {
        const QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                           static_cast<qsizetype>(icon.width) * 4, QImage::Format_RGBA8888);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }

    launcher_ = platform::make_launcher_progress(config_.identifier + ".desktop");

    qapp_->installEventFilter(shortcuts_.get());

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
        // that focus-stealing prevention lets the window through; Qt reads it from here.
        if (!activation_token.empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activation_token));
        if (widget->isMinimized()) widget->showNormal();
        widget->raise();
        widget->activateWindow();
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
    });
    return QApplication::exec();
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
         InitScript{ops::channel_world_script(config_.channel_scheme), false, InitScript::World::Shell}});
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
                     QString::fromStdString(config_.product_name), icon_data_url());
    // A document's listeners and host objects go when the engine ends its hold, which it
    // does when the document goes; and every document of a window with the window. Not in
    // the page's context: a widget's children, the page among them, are gone by the time it
    // reports its own destruction.
    QObject::connect(window->widget(), &QObject::destroyed, qapp_.get(), [this, label] {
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

void QtApplication::show_menu_bar(QtWindow& window, QMenu* page_menu) {
    QMainWindow* main = window.widget();
    if (!main) return;
    if (!page_menu) {
        window.set_menu_bar(menu_ ? make_menu_bar(window) : new QMenuBar(main));
        return;
    }
    auto* bar = new QMenuBar(main);
    bar->addActions(page_menu->actions());
    // The page's accelerators, routed like the shell's while this bar is the window's.
    std::vector<const QMenu*> pending{page_menu};
    QSet<const QMenu*> seen;
    while (!pending.empty()) {
        const QMenu* menu = pending.back();
        pending.pop_back();
        if (seen.contains(menu)) continue;
        seen.insert(menu);
        for (QAction* action : menu->actions()) {
            if (action->menu()) pending.push_back(action->menu());
            if (!action->shortcut().isEmpty()) shortcuts_->add(action->shortcut(), action, main, bar);
        }
    }
    window.set_menu_bar(bar);
}

QMenuBar* QtApplication::make_menu_bar(QtWindow& window) {
    QMainWindow* main = window.widget();
    auto* bar = new QMenuBar(main);
    ShellPage* page = window.page();
    const QString product = QString::fromStdString(config_.product_name);

    for (const Menu& menu : menu_->menus) {
        QMenu* qmenu = bar->addMenu(menu_text(menu.label));
        for (const MenuEntry& entry : menu.entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                qmenu->addSeparator();
                break;
            case MenuEntry::Kind::Custom: {
                QAction* action = qmenu->addAction(menu_text(entry.label));
                if (auto chord = parse_accelerator(entry.accelerator, IS_MACOS)) {
                    if (auto sequence = to_key_sequence(*chord)) {
                        action->setShortcut(*sequence);
                        shortcuts_->add(*sequence, action, main, bar);
                    }
                }
                for (const auto& extra : EXTRA_ACCELERATORS) {
                    if (extra.id != entry.id) continue;
                    if (auto chord = parse_accelerator(extra.accelerator, IS_MACOS)) {
                        if (auto sequence = to_key_sequence(*chord)) shortcuts_->add(*sequence, action, main, bar);
                    }
                }
                QObject::connect(action, &QAction::triggered, action, [this, id = entry.id] {
                    for (const auto& handler : menu_handlers_) handler(*this, id);
                });
                break;
            }
            case MenuEntry::Kind::Standard: {
                QAction* action = nullptr;
                switch (entry.standard) {
                case StandardItem::About:
                    action = qmenu->addAction(QApplication::tr("About %1").arg(product));
                    action->setMenuRole(QAction::AboutRole);
                    QObject::connect(action, &QAction::triggered, main, [main, product] {
                        // The engine is named: its age is part of what the user runs.
                        QMessageBox::about(main, QApplication::tr("About %1").arg(product),
                                           QStringLiteral("%1 %2\n%3").arg(product, QApplication::applicationVersion(),
                                                                          QString::fromStdString(engine_description())));
                    });
                    break;
                case StandardItem::Quit:
                    action = qmenu->addAction(QApplication::tr("Quit %1").arg(product));
                    action->setShortcuts(QKeySequence::Quit);
                    action->setMenuRole(QAction::QuitRole);
                    QObject::connect(action, &QAction::triggered, qapp_.get(), &QApplication::closeAllWindows);
                    break;
                case StandardItem::CloseWindow:
                    action = qmenu->addAction(QApplication::tr("Close Window"));
                    action->setShortcuts(QKeySequence::Close);
                    QObject::connect(action, &QAction::triggered, main, &QWidget::close);
                    break;
                case StandardItem::Cut:
                case StandardItem::Copy:
                case StandardItem::Paste:
                case StandardItem::SelectAll: {
                    static const std::pair<QWebEnginePage::WebAction, QKeySequence::StandardKey> edits[] = {
                        {QWebEnginePage::Cut, QKeySequence::Cut},
                        {QWebEnginePage::Copy, QKeySequence::Copy},
                        {QWebEnginePage::Paste, QKeySequence::Paste},
                        {QWebEnginePage::SelectAll, QKeySequence::SelectAll},
                    };
                    static const char* const names[] = {"Cut", "Copy", "Paste", "Select All"};
                    const auto index = static_cast<std::size_t>(entry.standard) -
                                       static_cast<std::size_t>(StandardItem::Cut);
                    action = qmenu->addAction(QApplication::tr(names[index]));
                    action->setShortcuts(edits[index].second);
                    QPointer<ShellPage> target = page;
                    QObject::connect(action, &QAction::triggered, main, [target, web_action = edits[index].first] {
                        if (target) target->triggerAction(web_action);
                    });
                    break;
                }
                case StandardItem::Services:
                case StandardItem::Hide:
                case StandardItem::HideOthers:
                case StandardItem::ShowAll:
                    // Only macOS has these, and there Qt puts them into the application menu
                    // itself; elsewhere they are absent.
                    break;
                }
                (void)action;
                break;
            }
            }
        }
    }
    return bar;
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

void QtApplication::download_requested(QWebEngineDownloadRequest* request) {
    QtWindow* window = window_of(request->page());

    // A name that neither a file in the folder nor another running download has: two
    // downloads of one name would otherwise end up in one file.
    const QDir folder(request->downloadDirectory());
    const std::string name = unique_download_name(
        request->downloadFileName().toStdString(), [&](std::string_view candidate) {
            const QString path =
                folder.filePath(QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size())));
            return QFileInfo::exists(path) || download_targets_.contains(path);
        });
    request->setDownloadFileName(QString::fromStdString(name));
    const QString target = folder.filePath(request->downloadFileName());
    download_targets_.insert(target);
    running_downloads_.emplace_back(request);
    const auto progress = [this] { report_download_progress(); };
    QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, profile_, progress);
    QObject::connect(request, &QWebEngineDownloadRequest::totalBytesChanged, profile_, progress);
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, profile_, [this, request, target] {
        if (!request->isFinished()) return;
        download_targets_.remove(target);
        report_download_progress();
    });
    if (window && window->download_strip()) window->download_strip()->track(request);

    auto parsed = from_qurl(request->url());
    if (window && window->hooks().download && parsed) {
        const auto hook = window->hooks().download;
        const QString destination = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
        hook(DownloadStarted{parsed.value(), destination.toStdString()});
        QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request,
                         [request, hook, url = parsed.value()] {
                             if (!request->isFinished()) return;
                             DownloadFinished finished{url, std::nullopt, false};
                             finished.success =
                                 request->state() == QWebEngineDownloadRequest::DownloadCompleted;
                             const QString path =
                                 QDir(request->downloadDirectory()).filePath(request->downloadFileName());
                             if (!request->downloadFileName().isEmpty()) finished.path = path.toStdString();
                             hook(finished);
                         });
    }
    // A request that is not accepted here is cancelled by the engine.
    request->accept();
}

void QtApplication::report_download_progress() {
    qint64 received = 0;
    qint64 total = 0;
    std::erase_if(running_downloads_, [](const QPointer<QWebEngineDownloadRequest>& request) {
        return !request || request->isFinished();
    });
    for (const auto& request : running_downloads_) {
        if (request->totalBytes() <= 0) continue;  // a size not known adds nothing
        received += request->receivedBytes();
        total += request->totalBytes();
    }
    // Whole percents: the launcher has no use for more, and the bus is spared a signal for
    // every chunk that arrives.
    int percent = -1;
    if (!running_downloads_.empty()) {
        percent = total > 0 ? static_cast<int>(std::min<qint64>(100, received * 100 / total)) : 0;
    }
    if (percent == launcher_percent_ || !launcher_) return;
    launcher_percent_ = percent;
    if (percent < 0) {
        launcher_->show(std::nullopt);
    } else {
        launcher_->show(percent / 100.0);
    }
}

// ---------------------------------------------------------------- QtApplicationBuilder

namespace {

// A start whose link the running shell took: nothing to show, nothing to run.
class HandedOver final : public RunnableApplication {
public:
    explicit HandedOver(std::unique_ptr<QApplication> qapp) : qapp_(std::move(qapp)) {}
    int run() override { return 0; }

private:
    std::unique_ptr<QApplication> qapp_;
};

void use_installed_dictionaries() {
    // The engine looks for its spelling dictionaries beside the executable (a build folder)
    // and in Qt's own data folder; an installed shell keeps them in its share folder, which
    // the engine only finds through its variable. One the user set stays.
    const QDir program(QCoreApplication::applicationDirPath());
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DICTIONARIES_PATH") ||
        program.exists(QStringLiteral("qtwebengine_dictionaries"))) {
        return;
    }
    const QString installed = program.absoluteFilePath(QStringLiteral("../share/orvanta-desktop/qtwebengine_dictionaries"));
    if (QDir(installed).exists()) qputenv("QTWEBENGINE_DICTIONARIES_PATH", QDir::cleanPath(installed).toLocal8Bit());
}

}  // namespace

QtApplicationBuilder::QtApplicationBuilder(int& argc, char** argv) : argc_(argc), argv_(argv) {}

void QtApplicationBuilder::register_service(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
}

void QtApplicationBuilder::set_setup(SetupStep step) { setup_ = std::move(step); }

Result<std::unique_ptr<RunnableApplication>> QtApplicationBuilder::build(config::EmbeddedConfig config) {
    // The command line as the process received it, before Qt takes out options of its own.
    const std::vector<std::string> arguments = platform::command_line_arguments(argc_, argv_);
    // The desktop's token for this start (Wayland's, or X11's start-up identifier), before Qt
    // takes it out of the environment when it connects to the display.
    std::string activation_token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString();
    if (activation_token.empty()) activation_token = qEnvironmentVariable("DESKTOP_STARTUP_ID").toStdString();

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // One name for the desktop to group the windows under the installed entry and icon: the
    // identifier is the application id (Wayland app_id, X11 _GTK_APPLICATION_ID), the
    // X11 WM_CLASS class and the desktop file ID less ".desktop". Qt takes a trailing
    // ".desktop" off the name it is given, and the identifier itself ends in ".desktop".
    const QString identifier = QString::fromStdString(config.identifier);
    QCoreApplication::setApplicationName(identifier);
    QCoreApplication::setApplicationVersion(QString::fromStdString(config.version));
    QGuiApplication::setDesktopFileName(identifier + QStringLiteral(".desktop"));
    register_content_scheme(config.content_scheme);
    register_channel_scheme(config.channel_scheme);
    add_shell_engine_switches(arguments);
    auto qapp = std::make_unique<QApplication>(argc_, argv_);
    load_qt_translations(*qapp);
    use_installed_dictionaries();

    for (auto& service : services_) {
        const ServiceContext context{config, arguments};
        if (Status status = service->initialise(context); !status) {
            return make_error(std::string(service->name()) + ": " + status.error().description);
        }
    }
    const auto registered = [this](auto* probe) {
        using Interface = std::remove_pointer_t<decltype(probe)>;
        return std::any_of(services_.begin(), services_.end(),
                           [](const auto& service) { return dynamic_cast<Interface*>(service.get()); });
    };
    if (!registered(static_cast<Opener*>(nullptr)) || !registered(static_cast<DeepLinks*>(nullptr))) {
        return make_error("the URL-opening and deep-link services are not registered");
    }
    // One shell per user: a start while another shell of the user holds the web storage hands
    // its link to that one and ends. If that shell does not take it in time (stopped,
    // hanging, ending), this one goes on, on a copy of the storage.
    const QString identifier_text = QString::fromStdString(config.identifier);
    auto storage = WebStorage::claim(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(identifier_text));
    const QString channel = QString::fromStdString(platform::instance_channel_name(config.identifier));
    if (storage && !*storage) {
        startup::Handover handover{{}, activation_token};
        for (const auto& service : services_) {
            auto* links = dynamic_cast<DeepLinks*>(service.get());
            if (!links) continue;
            if (auto current = links->current(); current && !current->empty()) handover.link = current->front().href();
            break;
        }
        if (hand_over(channel, handover, startup::HANDOVER_WAIT_MS)) {
            return std::unique_ptr<RunnableApplication>(std::make_unique<HandedOver>(std::move(qapp)));
        }
    }
    auto app = std::make_unique<QtApplication>(std::move(qapp), std::move(config), std::move(services_),
                                               std::move(setup_), std::move(storage), channel);
    if (const auto mismatches = app->operation_mismatches(); !mismatches.empty()) {
        std::string names;
        for (const auto& name : mismatches) names += (names.empty() ? "" : ", ") + name;
        return make_error("page operations disagree with the catalogue: " + names);
    }
    return std::unique_ptr<RunnableApplication>(std::move(app));
}

}  // namespace orvanta::toolkit::qt
