#pragma once
// The application over QApplication: the builder that initialises the services and creates
// the run loop, and the application the set-up step and the hooks talk to.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_config.h"
#include "platform/platform.h"
#include "startup/handover.h"
#include "toolkit/api.h"
#include "toolkit/builder.h"
#include "toolkit/ops/page_calls.h"

class QApplication;
class QAction;
class QMenu;
class QKeySequence;
class QMenuBar;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace orvanta::toolkit::qt {

class ChannelSchemeHandler;
class EngineAccessibility;
class InstanceServer;
struct ChannelRequest;
class PageFeatures;
class PageResources;
class QtWindow;
class ShortcutRouter;
class WebStorage;

class QtApplication final : public Application, public RunnableApplication {
public:
    // `storage` is the claim on the web storage folder the builder made; `channel` names the
    // local channel a second start hands over on, which this shell serves if it holds the
    // folder.
    QtApplication(std::unique_ptr<QApplication> qapp, config::EmbeddedConfig config,
                  std::vector<std::unique_ptr<Service>> services, SetupStep setup,
                  Result<std::unique_ptr<platform::FileLock>> storage, QString channel);
    ~QtApplication() override;

    int run() override;
    // Ends the pages, the profile and the engine while the process exits from inside the
    // event loop, as it does when the display's connection breaks; on Qt 6.8 it then ends
    // the process at once, with that exit's status 1.
    void end_without_display();

    const config::EmbeddedConfig& config() const override { return config_; }
    Status create_window(WindowDescription description) override;
    Window* find_window(std::string_view label) override;
    Status install_menu(const MenuBar& bar) override;
    void on_menu_event(MenuHandler handler) override;
    Opener& opener() override { return *opener_; }
    DeepLinks& deep_links() override { return *deep_links_; }
    void run_later(std::chrono::milliseconds delay, std::function<void()> task) override;

    // The desktop's activation token for this start: the first window is activated with it
    // once the set-up step has shown it.
    void activate_when_shown(std::string activation_token) { start_token_ = std::move(activation_token); }

    // Operations the catalogue and this toolkit disagree on; empty in a sound build.
    std::vector<std::string> operation_mismatches() const { return operations_.mismatches_with_catalogue(); }

private:
    // The steps of the constructor.
    void open_profile(Result<std::unique_ptr<platform::FileLock>> storage, QString channel);
    void install_channel();
    void watch_end_requests();
    void set_default_window_icon();
    void add_operations();
    // The window a channel document of this caller may open in, or why not.
    Result<std::string> admit_document(const ChannelRequest& request) const;
    // The calling document's address as the engine reports it; none for an opaque origin.
    static std::optional<url::Url> document_address(const QUrl& initiator);
    std::string answer_page_call(const ChannelRequest& request, const std::string& window);
    QMenuBar* make_menu_bar(QtWindow& window);
    // The window's menu bar: a page's menu, or the shell's own when there is none.
    void show_menu_bar(QtWindow& window, QMenu* page_menu);
    void download_requested(QWebEngineDownloadRequest* request);
    QtWindow* window_of(const QObject* page);
    // The labels of the windows whose widget is still there, and one of them by label.
    std::vector<std::string> open_window_labels() const;
    // The window icon as an image address a page can show.
    QString icon_data_url() const;
    QtWindow* open_window(std::string_view label) const;
    void report_download_progress();
    // A second start's link, as a deep link that arrives while the shell runs, and the main
    // window to the front.
    void take_handover(const startup::Handover& handover);
    // Raises and activates the first window, with the desktop's activation token if one came.
    void bring_to_front(const std::string& activation_token);

    // Before the application object, so that it goes after it: a copy of the storage folder
    // is removed only once the engine, which ends with the application object, is done.
    std::unique_ptr<WebStorage> storage_;
    std::unique_ptr<QApplication> qapp_;
    config::EmbeddedConfig config_;
    std::vector<std::unique_ptr<Service>> services_;
    Opener* opener_ = nullptr;
    DeepLinks* deep_links_ = nullptr;
    SetupStep setup_;
    QWebEngineProfile* profile_ = nullptr;
    PageFeatures* page_features_ = nullptr;  // the profile's child
    ChannelSchemeHandler* channel_ = nullptr;  // the profile's child
    std::map<std::string, std::unique_ptr<QtWindow>, std::less<>> windows_;
    std::optional<MenuBar> menu_;
    std::vector<MenuHandler> menu_handlers_;
    std::unique_ptr<ShortcutRouter> shortcuts_;
    bool setting_up_ = false;
    ops::OperationTable operations_;
    ops::EventHub events_;
    std::map<QByteArray, std::string> window_secrets_;  // secret -> window label
    // Menus, images and tray icons pages made; gone before the windows at the end.
    std::unique_ptr<PageResources> resources_;
    // Files that running downloads write, so that a second one of the same name gets its own.
    QSet<QString> download_targets_;
    std::vector<QPointer<QWebEngineDownloadRequest>> running_downloads_;
    std::unique_ptr<platform::LauncherProgress> launcher_;
    std::unique_ptr<EngineAccessibility> accessibility_;
    std::unique_ptr<InstanceServer> instance_;
    std::unique_ptr<platform::EndRequests> end_requests_;
    std::string start_token_;
    int launcher_percent_ = -1;  // last shown; -1: hidden
};

class QtApplicationBuilder final : public ApplicationBuilder {
public:
    QtApplicationBuilder(int& argc, char** argv);
    void register_service(std::unique_ptr<Service> service) override;
    void set_setup(SetupStep step) override;
    Result<std::unique_ptr<RunnableApplication>> build(config::EmbeddedConfig config) override;

private:
    int& argc_;
    char** argv_;
    std::vector<std::unique_ptr<Service>> services_;
    SetupStep setup_;
};

}  // namespace orvanta::toolkit::qt
