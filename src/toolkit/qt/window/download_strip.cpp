/*
 * Keeps one row per download request in a map keyed by the request's pointer, and drives each row
 * from that request's signals. track() builds the row and connects the signals to update_row(),
 * which refreshes it until the state is final and then hands over to end_row(). That starts the
 * timer whose expire() leads to remove_row(), where the rows of dismissed and destroyed requests
 * also go. The strip does not own the requests, so delayed calls look the pointer up in the map
 * before using it. It lies outside the window's layout, so place() computes its geometry by hand.
 */
#include "toolkit/qt/window/download_strip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <algorithm>

#include "toolkit/qt/window/notice.h"
#include "toolkit/qt/window/shell_texts.h"

namespace orvanta::toolkit::qt {
namespace {

// How long a finished download stays in the strip once the focus is elsewhere.
constexpr int LINGER_MS = 5000;

// Gives a DownloadRow the list item role. For other classes it returns null, which lets Qt go on
// to its other accessibility factories.
QAccessibleInterface* row_accessible(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(DownloadRow::staticMetaObject.className()) || !object->isWidgetType()) {
        return nullptr;
    }
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ListItem);
}

QPushButton* make_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Reached by Tab, pressed with the mouse without taking the keyboard from the page;
    // Enter presses it as Space does.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    return button;
}

// Setting an accessible name notifies assistive technologies, so an unchanged name is skipped:
// many byte updates can fall within the same percent.
void set_name(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

}  // namespace

DownloadStrip::DownloadStrip(QWidget* window, QWidget* view) : QFrame(window), view_(view) {
    // Factories are registered for the whole process, so the static makes the first strip install
    // it and later strips skip it.
    static const bool installed = [] {
        QAccessible::installFactory(row_accessible);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("downloadStrip"));
    setAccessibleName(texts::downloads_name());
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    rows_layout_ = new QVBoxLayout;
    rows_layout_->setSpacing(2);
    layout->addLayout(rows_layout_, 1);
    dismiss_ = make_button(texts::downloads_dismiss(), this);
    connect(dismiss_, &QPushButton::clicked, this, &DownloadStrip::dismiss);
    layout->addWidget(dismiss_, 0, Qt::AlignTop);
    // F6 moves between the page and the strip, both ways; the keys are the page's while the
    // strip is hidden, since a hidden widget's shortcuts do not fire.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &DownloadStrip::switch_focus);
    }
    // An explicitly hidden child stays hidden when its window is shown; track() brings the strip
    // up.
    hide();
    if (view_) view_->installEventFilter(this);
}

// Builds a row with both its running and its ended widgets; end_row() swaps Cancel and the status
// for the outcome and, after success, the show button. The row widget is the parent of the others,
// so deleting it frees them and drops the button connections.
DownloadStrip::Row DownloadStrip::make_row(QWebEngineDownloadRequest* request, const Reveal& reveal) {
    Row row;
    row.widget = new DownloadRow(this);
    row.widget->setFocusPolicy(Qt::TabFocus);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    row.name = new QLabel(request->downloadFileName(), row.widget);
    row.bar = new QProgressBar(row.widget);
    row.bar->setAccessibleName(texts::download_progress_name());
    row.bar->setTextVisible(false);
    // Keeps the bar from making the row taller than its text.
    row.bar->setMaximumHeight(row.name->sizeHint().height());
    row.status = new QLabel(row.widget);
    row.outcome = new Notice(QString(), row.widget);
    row.outcome->hide();
    row.cancel = make_button(texts::download_cancel(), row.widget);
    row.show = make_button(texts::download_show(), row.widget);
    row.show->hide();
    line->addWidget(row.name, 2);
    line->addWidget(row.bar, 3);
    line->addWidget(row.status, 2);
    line->addWidget(row.outcome, 2);
    line->addWidget(row.cancel);
    line->addWidget(row.show);
    connect(row.cancel, &QPushButton::clicked, request, &QWebEngineDownloadRequest::cancel);
    // The path is put together at the click, so it uses the file name the request has by then.
    connect(row.show, &QPushButton::clicked, request, [request, reveal] {
        if (reveal) reveal(QDir(request->downloadDirectory()).filePath(request->downloadFileName()));
    });
    return row;
}

void DownloadStrip::track(QWebEngineDownloadRequest* request, Reveal reveal) {
    const Row row = make_row(request, reveal);
    rows_layout_->addWidget(row.widget);
    // Tab goes through the rows in their order, the strip's own button last.
    QWidget::setTabOrder(row.show, dismiss_);
    rows_[request] = row;

    const auto update = [this, request] { update_row(request); };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::downloadFileNameChanged, this, update);
    connect(request, &QObject::destroyed, this, [this, request] { remove_row(request); });
    // Fills the row before place() measures it, and also catches a request that has already ended
    // and may send no further signal.
    update_row(request);
    place();
    show();
    raise();
}

void DownloadStrip::update_row(QWebEngineDownloadRequest* request) {
    const auto it = rows_.find(request);
    // Signals that arrive after the end are ignored, so end_row() runs once per row and starts one
    // timer.
    if (it == rows_.end() || it->second.ended) return;
    Row& row = it->second;
    const QString file = request->downloadFileName();
    row.name->setText(file);
    const qint64 received = request->receivedBytes();
    const qint64 total = request->totalBytes();

    switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        if (total > 0) {
            // In kibibytes, so that files past 2 GiB still fit the bar's int range.
            row.bar->setRange(0, static_cast<int>(total / 1024) + 1);
            // The added 1 in the range keeps a total below 1 KiB from giving 0 to 0, which would
            // show a busy bar. A 500-byte file gets the range 0 to 1, and 3 GiB gets 0 to 3145729.
            row.bar->setValue(static_cast<int>(received / 1024));
            row.status->setText(texts::download_received_of_total(received, total));
            // Whole percent, rounded down: 1500 of 4000 bytes gives 37. The clamp holds the result
            // within 0 to 100 if more bytes arrive than were announced.
            const int percent = static_cast<int>(std::clamp<qint64>(received * 100 / total, 0, 100));
            set_name(row.widget, texts::download_row_name(file, texts::download_percent(percent)));
        } else {
            row.bar->setRange(0, 0);  // busy: the size is not known
            row.status->setText(texts::download_size(received));
            set_name(row.widget, texts::download_row_name(file, texts::download_size(received)));
        }
        return;
    case QWebEngineDownloadRequest::DownloadCompleted:
    case QWebEngineDownloadRequest::DownloadCancelled:
    case QWebEngineDownloadRequest::DownloadInterrupted:
        end_row(row, request);
        return;
    }
}

void DownloadStrip::end_row(Row& row, QWebEngineDownloadRequest* request) {
    row.ended = true;
    QString outcome;
    const bool completed = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
    // While running, the value stays below the maximum, and with an unknown size the bar is busy;
    // a fresh range of 0 to 1 shows it plainly full or empty.
    row.bar->setRange(0, 1);
    row.bar->setValue(completed ? 1 : 0);
    if (completed) {
        outcome = texts::download_done();
    } else if (request->state() == QWebEngineDownloadRequest::DownloadCancelled) {
        outcome = texts::download_cancelled();
    } else {
        outcome = texts::download_failed(request->interruptReasonString());
    }
    row.show->setVisible(completed);
    // The pressed Cancel leaves; the focus stays in the row rather than jump elsewhere.
    if (row.cancel->hasFocus()) row.widget->setFocus(Qt::OtherFocusReason);
    row.cancel->hide();
    row.status->clear();
    row.status->hide();
    set_name(row.widget, texts::download_row_name(request->downloadFileName(), outcome));
    row.outcome->setText(outcome);
    row.outcome->appear();
    // Ended: the row stays a moment to be read, then leaves.
    QTimer::singleShot(LINGER_MS, this, [this, request] { expire(request); });
}

// The row may already be gone, through dismiss() or the request's destruction, so the pointer
// serves only as a key here. Focus anywhere in the strip holds the row, and the check repeats
// every LINGER_MS.
void DownloadStrip::expire(QWebEngineDownloadRequest* request) {
    if (!rows_.contains(request)) return;
    // Nothing leaves under the user's focus: the row waits until the focus has gone.
    if (has_focus()) {
        QTimer::singleShot(LINGER_MS, this, [this, request] { expire(request); });
        return;
    }
    remove_row(request);
}

void DownloadStrip::remove_row(QWebEngineDownloadRequest* request) {
    const auto it = rows_.find(request);
    if (it == rows_.end()) return;
    // Stops all the request's signals to the strip, including destroyed, so none arrives for a row
    // that no longer exists.
    disconnect(request, nullptr, this, nullptr);
    QWidget* focused = QApplication::focusWidget();
    // The focus must move before the delete, while it can still be told that it was inside this
    // row.
    if (focused && it->second.widget->isAncestorOf(focused) && view_) view_->setFocus(Qt::OtherFocusReason);
    delete it->second.widget;
    rows_.erase(it);
    if (rows_.empty()) {
        hide_keeping_focus();
    } else {
        place();
    }
}

void DownloadStrip::dismiss() {
    // Ended rows go; running ones come back with the strip at the next download.
    std::vector<QWebEngineDownloadRequest*> ended;
    // The ended requests are collected first because remove_row() erases from the map, which would
    // invalidate the iterator of this loop.
    for (const auto& [request, row] : rows_) {
        if (row.ended) ended.push_back(request);
    }
    hide_keeping_focus();
    for (QWebEngineDownloadRequest* request : ended) remove_row(request);
}

void DownloadStrip::switch_focus() {
    if (has_focus()) {
        if (view_) view_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Coming from the page, the focus lands on the oldest remaining row, since track() appends new
    // ones at the bottom.
    QLayoutItem* first = rows_layout_->itemAt(0);
    if (first && first->widget()) first->widget()->setFocus(Qt::OtherFocusReason);
}

// isAncestorOf() does not count the strip itself, which is enough because the strip has no focus
// policy and only its children take the focus.
bool DownloadStrip::has_focus() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused && isAncestorOf(focused);
}

void DownloadStrip::hide_keeping_focus() {
    // A hidden strip would hand the focus to whatever comes next; it goes back to the page.
    if (has_focus() && view_) view_->setFocus(Qt::OtherFocusReason);
    hide();
}

void DownloadStrip::place() {
    if (!view_) return;
    // Applies pending layout changes first, so the size hint counts rows just added or removed.
    layout()->activate();
    const QRect area = view_->geometry();
    const int height = qMin(sizeHint().height(), area.height());
    // QRect::bottom() is top + height - 1, hence the 1: a view at top 20 with height 600 has its
    // bottom at 619, and a strip 40 high starts at 580. The height is capped at the view's, so the
    // strip never reaches above it.
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

bool DownloadStrip::eventFilter(QObject* watched, QEvent* event) {
    // Follows the view while the strip is shown; a hidden strip needs no update because track()
    // places it before showing it. The event is passed on, so the view still handles it.
    if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace orvanta::toolkit::qt
