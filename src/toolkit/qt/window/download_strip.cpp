#include "toolkit/qt/window/download_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

#include "toolkit/qt/window/shell_texts.h"

namespace orvanta::toolkit::qt {
namespace {

// How long a finished download stays in the strip.
constexpr int LINGER_MS = 5000;

}  // namespace

DownloadStrip::DownloadStrip(QWidget* window, QWidget* view) : QFrame(window), view_(view) {
    setObjectName(QStringLiteral("downloadStrip"));
    setAccessibleName(texts::downloads_name());
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // Clicks go through to the page below, and the keyboard stays with it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    hide();
    if (view_) view_->installEventFilter(this);
}

void DownloadStrip::track(QWebEngineDownloadRequest* request) {
    Row row;
    row.widget = new QWidget(this);
    row.widget->setAccessibleName(request->downloadFileName());
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    row.name = new QLabel(request->downloadFileName(), row.widget);
    row.bar = new QProgressBar(row.widget);
    row.bar->setAccessibleName(texts::download_progress_name());
    row.bar->setTextVisible(false);
    row.bar->setMaximumHeight(row.name->sizeHint().height());
    row.status = new QLabel(row.widget);
    for (QWidget* part : {static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.bar),
                          static_cast<QWidget*>(row.status)}) {
        part->setFocusPolicy(Qt::NoFocus);
    }
    line->addWidget(row.name, 2);
    line->addWidget(row.bar, 3);
    line->addWidget(row.status, 2);
    static_cast<QVBoxLayout*>(layout())->addWidget(row.widget);
    rows_[request] = row;

    const auto update = [this, request] { update_row(request); };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::downloadFileNameChanged, this, update);
    connect(request, &QObject::destroyed, this, [this, request] { remove_row(request); });
    update_row(request);
    place();
    show();
    raise();
}

void DownloadStrip::update_row(QWebEngineDownloadRequest* request) {
    const auto it = rows_.find(request);
    if (it == rows_.end()) return;
    Row& row = it->second;
    row.name->setText(request->downloadFileName());
    row.widget->setAccessibleName(request->downloadFileName());
    const qint64 received = request->receivedBytes();
    const qint64 total = request->totalBytes();

    switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        if (total > 0) {
            // In kibibytes, so that files past 2 GiB still fit the bar's int range.
            row.bar->setRange(0, static_cast<int>(total / 1024) + 1);
            row.bar->setValue(static_cast<int>(received / 1024));
            row.status->setText(texts::download_received_of_total(received, total));
        } else {
            row.bar->setRange(0, 0);  // busy: the size is not known
            row.status->setText(texts::download_size(received));
        }
        return;
    case QWebEngineDownloadRequest::DownloadCompleted:
        row.bar->setRange(0, 1);
        row.bar->setValue(1);
        row.status->setText(texts::download_done());
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        row.bar->setRange(0, 1);
        row.bar->setValue(0);
        row.status->setText(texts::download_cancelled());
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        row.bar->setRange(0, 1);
        row.bar->setValue(0);
        row.status->setText(texts::download_failed(request->interruptReasonString()));
        break;
    }
    // Ended: the row stays a moment to be read, then leaves.
    QTimer::singleShot(LINGER_MS, this, [this, request] { remove_row(request); });
}

void DownloadStrip::remove_row(QWebEngineDownloadRequest* request) {
    const auto it = rows_.find(request);
    if (it == rows_.end()) return;
    disconnect(request, nullptr, this, nullptr);
    delete it->second.widget;
    rows_.erase(it);
    if (rows_.empty()) {
        hide();
    } else {
        place();
    }
}

void DownloadStrip::place() {
    if (!view_) return;
    layout()->activate();
    const QRect area = view_->geometry();
    const int height = qMin(sizeHint().height(), area.height());
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

bool DownloadStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace orvanta::toolkit::qt
