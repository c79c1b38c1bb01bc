#include "toolkit/qt/engine/page_features.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <algorithm>
#include <optional>

#include "toolkit/qt/window/qt_window.h"
#include "toolkit/qt/window/shell_texts.h"
#include "toolkit/qt/engine/web_storage.h"

namespace orvanta::toolkit::qt {
namespace {

using permissions::WebAnswer;
using permissions::WebFeature;

// Next to the engine's own storage of the profile; the engine keeps no answers itself.
constexpr const char* ANSWERS_FILE = "web-permissions.json";
// Far more than the answers of the application's own origins, the only ones ever asked.
constexpr std::size_t ANSWERS_MAX_BYTES = 256 * 1024;
constexpr int LARGEST_ICON = 256;

#if ORVANTA_PERMISSION_OBJECTS
std::optional<WebFeature> web_feature(QWebEnginePermission::PermissionType type) {
    using Type = QWebEnginePermission::PermissionType;
    switch (type) {
    case Type::Notifications: return WebFeature::Notifications;
    case Type::Geolocation: return WebFeature::Geolocation;
    case Type::MediaAudioCapture: return WebFeature::Microphone;
    case Type::MediaVideoCapture: return WebFeature::Camera;
    case Type::MediaAudioVideoCapture: return WebFeature::CameraAndMicrophone;
    case Type::MouseLock: return WebFeature::PointerLock;
    case Type::DesktopVideoCapture: return WebFeature::ScreenCapture;
    case Type::DesktopAudioVideoCapture: return WebFeature::ScreenAndAudioCapture;
    // Newer kinds (the clipboard, local fonts) are nothing the shell grants: refused.
    default: return std::nullopt;
    }
}
#else
std::optional<WebFeature> web_feature(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::Notifications: return WebFeature::Notifications;
    case QWebEnginePage::Geolocation: return WebFeature::Geolocation;
    case QWebEnginePage::MediaAudioCapture: return WebFeature::Microphone;
    case QWebEnginePage::MediaVideoCapture: return WebFeature::Camera;
    case QWebEnginePage::MediaAudioVideoCapture: return WebFeature::CameraAndMicrophone;
    case QWebEnginePage::MouseLock: return WebFeature::PointerLock;
    case QWebEnginePage::DesktopVideoCapture: return WebFeature::ScreenCapture;
    case QWebEnginePage::DesktopAudioVideoCapture: return WebFeature::ScreenAndAudioCapture;
    }
    return std::nullopt;
}
#endif

std::optional<url::Url> engine_origin(const QUrl& origin) {
    if (!origin.isValid() || origin.isRelative()) return std::nullopt;
    auto parsed = from_qurl(origin);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

}  // namespace

void PageFeatures::Waiting::answer(bool allow) const {
#if ORVANTA_PERMISSION_OBJECTS
    if (allow) {
        permission.grant();
    } else {
        permission.deny();
    }
#else
    if (!page) return;
    page->setFeaturePermission(origin, feature,
                               allow ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
#endif
}

PageFeatures::PageFeatures(const config::EmbeddedConfig& config, QWebEngineProfile* profile,
                           std::unique_ptr<platform::DesktopNotifications> notifications,
                           std::function<void()> raise_window)
    : QObject(profile),
      config_(config),
      answers_path_(QDir(profile->persistentStoragePath()).filePath(QString::fromLatin1(ANSWERS_FILE))),
      notifications_(std::move(notifications)),
      raise_window_(std::move(raise_window)) {
    // Nothing but a regular file of a bounded size is read: a link, a pipe or a huge file put
    // there instead keeps no answers, and the user is asked again.
    if (const auto text = platform::read_own_file(file_system_path(answers_path_), ANSWERS_MAX_BYTES)) {
        kept_ = permissions::KeptAnswers::parse(*text);
    }
#if ORVANTA_PERMISSION_OBJECTS
    // The answers above are the only ones: the engine of Qt 6.8 would otherwise keep its own on
    // disk and grant again what the user's kept answers no longer allow. Within one run it
    // remembers what the shell answered, as the engine before 6.8 did.
    profile->setPersistentPermissionsPolicy(QWebEngineProfile::PersistentPermissionsPolicy::StoreInMemory);
#endif
    profile->setNotificationPresenter(
        [this](std::unique_ptr<QWebEngineNotification> notification) { present(std::move(notification)); });
}

PageFeatures::~PageFeatures() {
    // Whatever is still asked is refused: no request of a page that outlives us stays open.
    for (const auto& prompt : prompts_) {
        for (const Waiting& waiting : prompt->waiting) waiting.answer(false);
    }
}

void PageFeatures::attach(QWebEnginePage* page, QWidget* owner) {
    QPointer<QWidget> window = owner;
#if ORVANTA_PERMISSION_OBJECTS
    QObject::connect(page, &QWebEnginePage::permissionRequested, this, [this, window](QWebEnginePermission permission) {
        const QUrl origin = permission.origin();
        const auto known = web_feature(permission.permissionType());
        requested(Waiting{std::move(permission)}, window, origin, known);
    });
#else
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, this,
                     [this, page, window](const QUrl& origin, QWebEnginePage::Feature feature) {
                         requested(Waiting{page, origin, feature}, window, origin, web_feature(feature));
                     });
#endif
}

void PageFeatures::requested(Waiting request, QWidget* owner, const QUrl& origin, std::optional<WebFeature> known) {
    const std::optional<url::Url> requester = engine_origin(origin);
    // A feature this build does not know, or a window that is gone, gets a refusal: an
    // unanswered request would leave the page's promise pending for ever.
    if (!known || !owner) return request.answer(false);
    switch (permissions::decide_web_permission(config_, requester ? &*requester : nullptr, *known, kept_)) {
    case permissions::RequestOutcome::Allow: return request.answer(true);
    case permissions::RequestOutcome::Block: return request.answer(false);
    case permissions::RequestOutcome::Ask: break;
    }

    const std::string key = requester->origin();
    for (const auto& prompt : prompts_) {
        if (prompt->origin == key && prompt->feature == *known) {
            prompt->waiting.push_back(std::move(request));
            return;
        }
    }
    auto prompt = std::make_unique<Prompt>();
    prompt->origin = key;
    prompt->feature = *known;
    prompt->waiting.push_back(std::move(request));

    const QString question = texts::permission_question(QString::fromStdString(requester->host_text()), *known);
    auto* box = new QMessageBox(QMessageBox::Question, texts::permission_title(), question, QMessageBox::NoButton, owner);
    // Shown as written: a host name or a translation holding markup is text, never rendered.
    box->setTextFormat(Qt::PlainText);
    QPushButton* allow = box->addButton(texts::permission_allow(), QMessageBox::AcceptRole);
    QPushButton* block = box->addButton(texts::permission_block(), QMessageBox::RejectRole);
    // Escape and the close button both mean Block; Enter alone does not grant anything.
    box->setEscapeButton(block);
    box->setDefaultButton(block);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("orvanta-permission-prompt"));
    Prompt* raw = prompt.get();
    prompt->box = box;
    prompts_.push_back(std::move(prompt));
    QObject::connect(box, &QDialog::finished, this, [this, raw, box, allow] {
        answered(raw, box->clickedButton() == allow ? WebAnswer::Allow : WebAnswer::Block);
    });
    // The window went away with its prompt: its requests are refused, nothing is kept.
    QObject::connect(box, &QObject::destroyed, this, [this, raw] {
        const auto it = std::find_if(prompts_.begin(), prompts_.end(), [raw](const auto& p) { return p.get() == raw; });
        if (it == prompts_.end()) return;
        for (const Waiting& waiting : raw->waiting) waiting.answer(false);
        prompts_.erase(it);
    });
    box->open();
}

void PageFeatures::withdraw_prompts() {
    const std::vector<std::unique_ptr<Prompt>> open = std::move(prompts_);
    prompts_.clear();
    for (const auto& prompt : open) {
        for (const Waiting& waiting : prompt->waiting) waiting.answer(false);
        if (!prompt->box) continue;
        QObject::disconnect(prompt->box, nullptr, this, nullptr);
        prompt->box->hide();
        prompt->box->deleteLater();
    }
}

void PageFeatures::answered(Prompt* prompt, WebAnswer answer) {
    const auto it = std::find_if(prompts_.begin(), prompts_.end(), [prompt](const auto& p) { return p.get() == prompt; });
    if (it == prompts_.end()) return;
    const std::unique_ptr<Prompt> done = std::move(*it);
    prompts_.erase(it);
    kept_.keep(done->origin, done->feature, answer);
    save_answers();
    for (const Waiting& waiting : done->waiting) {
        waiting.answer(answer == WebAnswer::Allow);
    }
}

void PageFeatures::save_answers() {
    // Written whole to a new file that then replaces the old one: a crash while writing
    // leaves the earlier answers, never half a file. An answer that cannot be kept still
    // holds while the shell runs.
    static_cast<void>(platform::write_own_file(file_system_path(answers_path_), kept_.serialise()));
}

void PageFeatures::present(std::unique_ptr<QWebEngineNotification> notification) {
    // The engine presents only what an allowed origin asked for; the kept answer is checked
    // again, from the origin the engine gives.
    const std::optional<url::Url> origin = engine_origin(notification->origin());
    if (permissions::decide_web_permission(config_, origin ? &*origin : nullptr, WebFeature::Notifications, kept_) !=
        permissions::RequestOutcome::Allow) {
        return;
    }
    // A notification with the tag of one still shown replaces it.
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->second->matches(notification.get())) {
            notifications_->withdraw(it->first);
            shown_.erase(it);
            break;
        }
    }
    platform::DesktopNotification desktop;
    desktop.title = notification->title().toStdString();
    desktop.body = notification->message().toStdString();
    QImage icon = notification->icon();
    if (!icon.isNull()) {
        if (icon.width() > LARGEST_ICON || icon.height() > LARGEST_ICON) {
            icon = icon.scaled(LARGEST_ICON, LARGEST_ICON, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        icon = icon.convertToFormat(QImage::Format_RGBA8888);
        desktop.icon_width = static_cast<std::uint32_t>(icon.width());
        desktop.icon_height = static_cast<std::uint32_t>(icon.height());
        desktop.icon_rgba.reserve(std::size_t{desktop.icon_width} * desktop.icon_height * 4);
        for (int y = 0; y < icon.height(); ++y) {
            const auto* line = icon.constScanLine(y);
            desktop.icon_rgba.insert(desktop.icon_rgba.end(), line, line + std::size_t{desktop.icon_width} * 4);
        }
    }
    QWebEngineNotification* page_side = notification.get();
    const auto handle = notifications_->show(
        desktop,
        [this, page_side] {
            if (raise_window_) raise_window_();
            page_side->click();
        },
        [this, page_side] {
            // The desktop took it away: the page hears of it through its close event.
            for (auto it = shown_.begin(); it != shown_.end(); ++it) {
                if (it->second.get() != page_side) continue;
                QWebEngineNotification* done = it->second.release();
                shown_.erase(it);
                done->close();
                done->deleteLater();
                return;
            }
        });
    // The page's close() withdraws it from the desktop.
    QObject::connect(page_side, &QWebEngineNotification::closed, this, [this, handle] { drop_notification(handle); });
    shown_[handle] = std::move(notification);
    page_side->show();
}

void PageFeatures::drop_notification(platform::DesktopNotifications::Handle handle) {
    const auto it = shown_.find(handle);
    if (it == shown_.end()) return;
    notifications_->withdraw(handle);
    // Not deleted inside its own signal.
    it->second.release()->deleteLater();
    shown_.erase(it);
}

}  // namespace orvanta::toolkit::qt
