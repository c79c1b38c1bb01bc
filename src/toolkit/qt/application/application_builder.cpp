// Assembling the application: the services initialised in their order, the engine's
// switches before the application object, and one shell per user: a start while another
// shell of the user holds the web storage hands its link over and ends.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <type_traits>

#include "platform/platform.h"
#include "toolkit/qt/channel/content_scheme.h"
#include "toolkit/qt/engine/engine_accessibility.h"
#include "toolkit/qt/engine/engine_settings.h"
#include "toolkit/qt/handover/instance_channel.h"
#include "toolkit/qt/channel/page_channel.h"
#include "toolkit/qt/application/qt_application.h"
#include "toolkit/qt/engine/qt_translations.h"
#include "toolkit/qt/engine/web_storage.h"

namespace orvanta::toolkit::qt {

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
    // The engine finds its spelling dictionaries through its variable; one the user set stays.
    // A build folder keeps them beside the executable. Qt WebEngine 6.4 looks there by itself
    // but 6.8 does not (on Debian 13 it opens no dictionary from there and marks no word), so
    // the folder is named to the engine (trusted as the executable beside it is).
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DICTIONARIES_PATH")) return;
    const QDir program(QCoreApplication::applicationDirPath());
    if (program.exists(QStringLiteral("qtwebengine_dictionaries"))) {
        qputenv("QTWEBENGINE_DICTIONARIES_PATH",
                QFile::encodeName(program.absoluteFilePath(QStringLiteral("qtwebengine_dictionaries"))));
        return;
    }
    // An installed shell keeps them in its share folder.
    // Only a folder no one but root and the user can change: the engine loads what it finds
    // there into every page's renderer.
    const QString installed =
        QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/orvanta-desktop/qtwebengine_dictionaries")));
    if (platform::is_trusted_folder(std::filesystem::path(QFile::encodeName(installed).toStdString()))) {
        qputenv("QTWEBENGINE_DICTIONARIES_PATH", QFile::encodeName(installed));
    }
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
    // X11 WM_CLASS class and the desktop file ID less ".desktop". Qt 6.4 takes a trailing
    // ".desktop" off the name it is given, and the identifier itself ends in ".desktop";
    // Qt 6.8 keeps the name as given (its Wayland app id was "app.orvanta.desktop.desktop").
    const QString identifier = QString::fromStdString(config.identifier);
    QCoreApplication::setApplicationName(identifier);
    QCoreApplication::setApplicationVersion(QString::fromStdString(config.version));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QGuiApplication::setDesktopFileName(identifier);
#else
    QGuiApplication::setDesktopFileName(identifier + QStringLiteral(".desktop"));
#endif
    register_content_scheme(config.content_scheme);
    register_channel_scheme(config.channel_scheme);
    add_shell_engine_switches(arguments);
    allow_engine_accessibility();
    auto qapp = std::make_unique<QApplication>(argc_, argv_);
    // Qt has read what it needs of the desktop's token while connecting to the display. The
    // token belongs to this start alone: programs the shell starts later must not inherit it.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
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
    // hanging, ending), this one goes on, on a copy of the storage. A lock that cannot be
    // taken at all is treated the same: a shell may be running on the folder without it.
    const QString identifier_text = QString::fromStdString(config.identifier);
    auto storage = WebStorage::claim(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(identifier_text));
    const QString channel = QString::fromStdString(platform::instance_channel_name(config.identifier));
    if (!storage || !*storage) {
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
    app->activate_when_shown(activation_token);
    if (const auto mismatches = app->operation_mismatches(); !mismatches.empty()) {
        std::string names;
        for (const auto& name : mismatches) names += (names.empty() ? "" : ", ") + name;
        return make_error("page operations disagree with the catalogue: " + names);
    }
    return std::unique_ptr<RunnableApplication>(std::move(app));
}

}  // namespace orvanta::toolkit::qt
