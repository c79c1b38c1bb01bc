#include "toolkit/qt/window/shell_texts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QtGlobal>

namespace orvanta::toolkit::qt::texts {
namespace {

using permissions::WebFeature;

// Whole sentences, not a stem and a tail: languages put the host and the verb in different
// places.
struct Question {
    WebFeature feature;
    const char* text;
};
constexpr Question QUESTIONS[] = {
    //: %1 is the host name of the page that asks, e.g. app.orvanta.com
    {WebFeature::Notifications, QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to show notifications")},
    {WebFeature::Geolocation, QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to know your location")},
    {WebFeature::Camera, QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to use your camera")},
    {WebFeature::Microphone, QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to use your microphone")},
    {WebFeature::CameraAndMicrophone,
     QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to use your camera and microphone")},
    {WebFeature::ScreenCapture, QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to see your screen")},
    {WebFeature::ScreenAndAudioCapture,
     QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to see your screen and hear its sound")},
    {WebFeature::PointerLock,
     QT_TRANSLATE_NOOP("PermissionPrompt", "%1 wants to hide and take over your mouse pointer")},
};

struct Reason {
    LoadFailure failure;
    const char* text;
};
constexpr Reason REASONS[] = {
    {LoadFailure::NameNotResolved,
     QT_TRANSLATE_NOOP("OfflinePage", "The server's name was not found. Your internet connection may be down.")},
    {LoadFailure::ConnectionRefused, QT_TRANSLATE_NOOP("OfflinePage", "The server refused the connection.")},
    {LoadFailure::ConnectionLost, QT_TRANSLATE_NOOP("OfflinePage", "The connection was cut off.")},
    {LoadFailure::ProxyFailed, QT_TRANSLATE_NOOP("OfflinePage", "The proxy server could not be reached.")},
    {LoadFailure::TimedOut, QT_TRANSLATE_NOOP("OfflinePage", "The server did not answer in time.")},
    {LoadFailure::Offline, QT_TRANSLATE_NOOP("OfflinePage", "There is no internet connection.")},
    {LoadFailure::Certificate,
     QT_TRANSLATE_NOOP("OfflinePage", "The server's security certificate is not trusted on this computer. The page "
                                      "was not opened because the connection would not be secure.")},
    {LoadFailure::OtherNetwork, QT_TRANSLATE_NOOP("OfflinePage", "A network error kept the page from loading.")},
};

}  // namespace

QString permission_title() { return QCoreApplication::translate("PermissionPrompt", "Permission request"); }

QString permission_question(const QString& host, WebFeature feature) {
    for (const Question& question : QUESTIONS) {
        if (question.feature == feature) return QCoreApplication::translate("PermissionPrompt", question.text).arg(host);
    }
    return QCoreApplication::translate("PermissionPrompt", "%1 wants to use a feature of your computer").arg(host);
}

QString permission_allow() {
    //: A button of the permission prompt; the letter after & is its Alt key.
    return QCoreApplication::translate("PermissionPrompt", "&Allow");
}

QString permission_block() {
    //: A button of the permission prompt; the letter after & is its Alt key.
    return QCoreApplication::translate("PermissionPrompt", "&Block");
}

QString downloads_name() {
    //: What screen readers call the strip of downloads at the window's bottom edge.
    return QCoreApplication::translate("DownloadStrip", "Downloads");
}

QString download_progress_name() { return QCoreApplication::translate("DownloadStrip", "Download progress"); }

QString download_size(qint64 bytes) {
    // The language's habit, not the program's: some count in KiB and MiB, others write kB and
    // MB for the same 1024-based units.
    //: How sizes are written: "IEC" for KiB, MiB (1.6 MiB); "JEDEC" for kB, MB counted in
    //: 1024s (1,6 MB). Write one of the two words, untranslated.
    const QString style = QCoreApplication::translate("DownloadStrip", "IEC", "size units");
    const auto format =
        style == QLatin1String("JEDEC") ? QLocale::DataSizeTraditionalFormat : QLocale::DataSizeIecFormat;
    return QLocale().formattedDataSize(bytes, 1, format);
}

QString download_received_of_total(qint64 received, qint64 total) {
    //: Bytes received so far of the whole file, e.g. "1.6 MiB of 4.0 MiB"
    return QCoreApplication::translate("DownloadStrip", "%1 of %2").arg(download_size(received), download_size(total));
}

QString download_done() { return QCoreApplication::translate("DownloadStrip", "Done, shown in its folder"); }
QString download_cancelled() { return QCoreApplication::translate("DownloadStrip", "Cancelled"); }

QString download_failed(const QString& reason) {
    //: %1 is the engine's own reason, e.g. "Network disconnected"
    return QCoreApplication::translate("DownloadStrip", "Failed: %1").arg(reason);
}

QString download_percent(int percent) {
    //: How far a download is, as a screen reader reads it; %1 is a whole number of percent
    return QCoreApplication::translate("DownloadStrip", "%1 percent").arg(QLocale().toString(percent));
}

QString download_row_name(const QString& file, const QString& state) {
    //: A download's row as a screen reader names it: %1 is the file name, %2 how far it is or
    //: how it ended, e.g. "report.csv, 40 percent", "report.csv, Cancelled"
    return QCoreApplication::translate("DownloadStrip", "%1, %2").arg(file, state);
}

QString download_cancel() {
    //: A button that stops a running download
    return QCoreApplication::translate("DownloadStrip", "Cancel");
}

QString download_show() {
    //: A button that shows a finished download in the file manager
    return QCoreApplication::translate("DownloadStrip", "Show in folder");
}

QString downloads_dismiss() {
    //: A button that closes the strip of downloads
    return QCoreApplication::translate("DownloadStrip", "Close");
}

QString fullscreen_notice() { return QCoreApplication::translate("Window", "Press Esc to leave full screen"); }

QString zoom_notice(int percent) {
    //: The page's new zoom level; %1 is the number of percent (Turkish writes the sign first: %%1)
    return QCoreApplication::translate("Window", "Zoom %1%").arg(QLocale().toString(percent));
}

QString about_title(const QString& product) {
    //: The About box's title; %1 is the product's name
    return QCoreApplication::translate("AboutBox", "About %1").arg(product);
}

QString about_engine_line(const QString& engine) {
    //: %1 names the browser engine and its version, e.g. "Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)"
    return QCoreApplication::translate("AboutBox", "Web engine: %1").arg(engine);
}

OfflineWords offline_words(std::optional<LoadFailure> failure) {
    OfflineWords words;
    if (failure && !retries_by_itself(*failure)) {
        //: Shown under the address for a certificate this computer does not trust; no
        //: automatic retry is promised, because waiting does not change the trust.
        words.next_step = QCoreApplication::translate(
                              "OfflinePage",
                              "Tell your administrator the address above and that its certificate is not trusted. "
                              "If your organisation uses a certificate authority of its own, it has to be added "
                              "to the authorities trusted by your user account.")
                              .toStdString();
    } else {
        words.next_step =
            QCoreApplication::translate("OfflinePage", "The page will try again by itself once the connection is back.")
                .toStdString();
    }
    words.retry = QCoreApplication::translate("OfflinePage", "Try again").toStdString();
    if (!failure) {
        words.heading = QCoreApplication::translate("OfflinePage", "Connecting\u2026").toStdString();
        words.reason =
            QCoreApplication::translate("OfflinePage", "The server has not answered yet; still trying.").toStdString();
        return words;
    }
    words.heading = QCoreApplication::translate("OfflinePage", "The page could not be opened").toStdString();
    for (const Reason& reason : REASONS) {
        if (reason.failure == *failure) words.reason = QCoreApplication::translate("OfflinePage", reason.text).toStdString();
    }
    return words;
}

}  // namespace orvanta::toolkit::qt::texts
