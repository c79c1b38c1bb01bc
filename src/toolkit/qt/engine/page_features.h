#pragma once
// What the engine asks the embedding program about on a page's behalf: its permission
// requests (a prompt owned by the window, answers kept in the web storage folder) and the
// notifications of pages allowed to show them (handed to the desktop).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <optional>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#define ORVANTA_PERMISSION_OBJECTS 1
#else
#define ORVANTA_PERMISSION_OBJECTS 0
#endif
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "config/embedded_config.h"
#include "permissions/web_features.h"
#include "platform/platform.h"

class QMessageBox;
class QWebEngineNotification;
class QWebEngineProfile;
class QWidget;

namespace orvanta::toolkit::qt {

class PageFeatures final : public QObject {
public:
    // raise_window brings the application's window to the front, for a notification's click.
    PageFeatures(const config::EmbeddedConfig& config, QWebEngineProfile* profile,
                 std::unique_ptr<platform::DesktopNotifications> notifications, std::function<void()> raise_window);
    ~PageFeatures() override;

    // Answers every permission request of the page; prompts are owned by `owner`.
    void attach(QWebEnginePage* page, QWidget* owner);

    // The shell is ending with questions open: nobody answered them, so their requests are
    // refused and nothing is kept. Closing the window would close a prompt as Block does.
    void withdraw_prompts();

private:
    // One request of the engine, answered once. Qt 6.8 hands it over as an object of its own;
    // before, it is the page, the origin and the feature.
    struct Waiting {
#if ORVANTA_PERMISSION_OBJECTS
        QWebEnginePermission permission;
#else
        QPointer<QWebEnginePage> page;
        QUrl origin;
        QWebEnginePage::Feature feature;
#endif
        void answer(bool allow) const;
    };
    struct Prompt {
        QPointer<QMessageBox> box;
        std::string origin;
        permissions::WebFeature feature;
        std::vector<Waiting> waiting;  // one prompt answers every request for the same thing
    };

    void requested(Waiting request, QWidget* owner, const QUrl& origin, std::optional<permissions::WebFeature> known);
    void answered(Prompt* prompt, permissions::WebAnswer answer);
    void save_answers();
    void present(std::unique_ptr<QWebEngineNotification> notification);
    void drop_notification(platform::DesktopNotifications::Handle handle);

    const config::EmbeddedConfig& config_;
    QString answers_path_;
    permissions::KeptAnswers kept_;
    std::vector<std::unique_ptr<Prompt>> prompts_;
    std::unique_ptr<platform::DesktopNotifications> notifications_;
    std::map<platform::DesktopNotifications::Handle, std::unique_ptr<QWebEngineNotification>> shown_;
    std::function<void()> raise_window_;
};

}  // namespace orvanta::toolkit::qt
