// Downloads as the application sees them: a unique file name per running download, the strip
// of the window that started one, the window's download hook, and the progress of all of them
// on the launcher.
#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <algorithm>

#include "common/diagnostics.h"
#include "navigation/download_names.h"
#include "navigation/downloads.h"
#include "toolkit/qt/window/download_strip.h"
#include "toolkit/qt/application/qt_application.h"
#include "toolkit/qt/window/qt_window.h"

namespace orvanta::toolkit::qt {

namespace {

// The Downloads folder as the file system resolves it (links followed), made when it is not
// there yet; empty when it can be neither made nor resolved.
QString downloads_folder(const QWebEngineProfile& profile) {
    const QString folder = profile.downloadPath();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return QFileInfo(folder).canonicalFilePath();
}

}  // namespace

void QtApplication::download_requested(QWebEngineDownloadRequest* request) {
    QtWindow* window = window_of(request->page());

    // Every download goes into the Downloads folder under one plain name: the engine hands
    // over the folder and the name as the page or the server offered them, "../" and
    // absolute paths included, and would make the folders they name.
    const QString folder_path = downloads_folder(*profile_);
    const QDir folder(folder_path);
    // A name that neither a file in the folder (a dangling link included: the engine would
    // write through it) nor another running download has: two downloads of one name would
    // otherwise end up in one file.
    const std::string name = unique_download_name(
        plain_download_name(request->downloadFileName().toStdString()), [&](std::string_view candidate) {
            const QString path =
                folder.filePath(QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size())));
            const QFileInfo file(path);
            return file.exists() || file.isSymLink() || download_targets_.contains(path);
        });
    const QString target = folder.filePath(QString::fromStdString(name));
    if (folder_path.isEmpty() || QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath() != folder_path) {
        stderr_diagnostics().write_line(DOWNLOAD_REFUSED_MESSAGE, target.toStdString());
        request->cancel();
        return;
    }
    request->setDownloadDirectory(folder_path);
    request->setDownloadFileName(QString::fromStdString(name));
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
    if (window && window->download_strip()) {
        // The strip's "Show in folder" takes the road the finished download took to the file
        // manager, and reports a failure the same way.
        window->download_strip()->track(request, [this](const QString& path) {
            if (!opener_) return;
            opener_->reveal_in_folder({path.toStdString()}, [](const Status& outcome) {
                if (!outcome) stderr_diagnostics().write_line(REVEAL_FAILED_MESSAGE, outcome.error().description);
            });
        });
    }

    auto parsed = from_qurl(request->url());
    if (window && window->hooks().download && parsed) {
        const auto hook = window->hooks().download;
        hook(DownloadStarted{parsed.value(), target.toStdString()});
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

}  // namespace orvanta::toolkit::qt
