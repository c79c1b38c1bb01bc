#include "toolkit/qt/engine/engine_settings.h"

#include <QByteArray>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtGlobal>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "toolkit/engine_proxy.h"
#include "toolkit/engine_switches.h"

namespace orvanta::toolkit::qt {

namespace {

constexpr char SWITCHES_VARIABLE[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The user's own value of the variable while the shell's stands in for it: none when unset.
std::optional<QByteArray>& user_switches() {
    static std::optional<QByteArray> value;
    return value;
}

struct EngineSetting {
    QWebEngineSettings::WebAttribute attribute;
    bool on;
};

// The window shows the application, its backend and two video players, all over https; it
// never shows a local file. README.md lists this table with its reasons.
constexpr EngineSetting ENGINE_SETTINGS[] = {
    // A local document, should one ever load, reads no other local file ...
    {QWebEngineSettings::LocalContentCanAccessFileUrls, false},
    // ... and reaches no remote address either.
    {QWebEngineSettings::LocalContentCanAccessRemoteUrls, false},
    // No http: script, style sheet or frame runs in an https page; a network on the way could change it.
    {QWebEngineSettings::AllowRunningInsecureContent, false},
    // Location only for secure pages, which every page the window keeps is.
    {QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false},
    // No plug-ins: the application needs none, and each is code outside the page's sandboxed renderer.
    {QWebEngineSettings::PluginsEnabled, false},
    // A PDF is saved as a download like every other file; the viewer is a plug-in besides.
    {QWebEngineSettings::PdfViewerEnabled, false},
    // A file dropped on the window goes to the page's own drop handler and never becomes a navigation.
    {QWebEngineSettings::NavigateOnDropEnabled, false},
    // WebRTC tells pages no address of the local network, only the public one.
    {QWebEngineSettings::WebRTCPublicInterfacesOnly, true},
    // No name look-ups for links the user has not followed: they tell the resolver what a page shows.
    {QWebEngineSettings::DnsPrefetchEnabled, false},
    // No <a ping> reports to third parties on a click.
    {QWebEngineSettings::HyperlinkAuditingEnabled, false},
    // A page cannot pull the window in front of the user's other work.
    {QWebEngineSettings::AllowWindowActivationFromJavaScript, false},
    // The video players' full-screen button (Escape leaves it).
    {QWebEngineSettings::FullScreenSupportEnabled, true},
    // navigator.clipboard.writeText on the user's click or key press ...
    {QWebEngineSettings::JavascriptCanAccessClipboard, true},
    // ... while reading it stays closed: no page can take what the user copied elsewhere.
    {QWebEngineSettings::JavascriptCanPaste, false},
};

// The desktop's proxy, unless a proxy variable says otherwise: the engine follows those itself.
std::vector<ProxySwitch> desktop_proxy() {
    const auto variable = [](std::string_view name) -> std::optional<std::string> {
        const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
        if (!qEnvironmentVariableIsSet(key.constData())) return std::nullopt;
        return qEnvironmentVariable(key.constData()).toStdString();
    };
    if (proxy_variables_set(variable)) return {};
    const auto settings = platform::desktop_proxy_settings();
    return settings ? desktop_proxy_switches(*settings) : std::vector<ProxySwitch>{};
}

}  // namespace

void add_shell_engine_switches(const std::vector<std::string>& arguments) {
    std::optional<std::string> given;
    user_switches().reset();
    if (qEnvironmentVariableIsSet(SWITCHES_VARIABLE)) {
        user_switches() = qgetenv(SWITCHES_VARIABLE);
        given = qEnvironmentVariable(SWITCHES_VARIABLE).toStdString();
    }
    const std::vector<ProxySwitch> proxy = desktop_proxy();
    std::vector<EngineSwitch> own(shell_engine_switches().begin(), shell_engine_switches().end());
    for (const ProxySwitch& wanted : proxy) own.push_back({wanted.name, wanted.value, false, USER_PROXY_SWITCHES});
    const std::string merged = merge_engine_switches(given, arguments, own);
    qputenv(SWITCHES_VARIABLE, QByteArray::fromStdString(merged));
}

void restore_user_engine_switches() {
    if (user_switches()) {
        qputenv(SWITCHES_VARIABLE, *user_switches());
    } else {
        qunsetenv(SWITCHES_VARIABLE);
    }
}

void apply_engine_settings(QWebEngineProfile& profile) {
    QWebEngineSettings* settings = profile.settings();
    for (const EngineSetting& setting : ENGINE_SETTINGS) settings->setAttribute(setting.attribute, setting.on);
    // Every navigation to a scheme the engine does not handle must reach the navigation hook,
    // which alone decides what goes to the operating system.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

std::string engine_description() {
    return std::string("Qt WebEngine ") + qWebEngineVersion() + " (Chromium " + qWebEngineChromiumVersion() + ")";
}

}  // namespace orvanta::toolkit::qt
