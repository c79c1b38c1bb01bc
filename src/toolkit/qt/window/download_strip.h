#pragma once
// A compact strip at the bottom edge of a window, over its web view, that shows the
// downloads while they run: file name, bytes received of the total (or a busy bar), and how
// each one ended. It never changes the page's layout and takes the keyboard focus only when
// the user moves it there (F6, or Tab past the page's end). Each row is an item a screen
// reader names ("report.csv, 40 percent"), with a button to cancel a running download or to
// show a finished one in its folder; the strip has one to dismiss it. How a download ended is
// read out as an alert. Finished rows leave after a few seconds, never while the focus is in
// the strip, and the strip hides with the last of them.

#include <QFrame>
#include <QPointer>
#include <functional>
#include <map>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWebEngineDownloadRequest;

namespace orvanta::toolkit::qt {

class Notice;

// One download's row: what assistive technologies see as a list item named by its text.
class DownloadRow final : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

class DownloadStrip final : public QFrame {
    Q_OBJECT
public:
    // Shows a finished download's file in the file manager.
    using Reveal = std::function<void(const QString& path)>;

    // Lies over `view`, a child of the same window.
    DownloadStrip(QWidget* window, QWidget* view);

    // Follows the download until it has ended and its row has left.
    void track(QWebEngineDownloadRequest* request, Reveal reveal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        DownloadRow* widget = nullptr;
        QLabel* name = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* status = nullptr;
        Notice* outcome = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* show = nullptr;
        bool ended = false;
    };

    Row make_row(QWebEngineDownloadRequest* request, const Reveal& reveal);
    void update_row(QWebEngineDownloadRequest* request);
    void end_row(Row& row, QWebEngineDownloadRequest* request);
    void expire(QWebEngineDownloadRequest* request);
    void remove_row(QWebEngineDownloadRequest* request);
    void dismiss();
    void switch_focus();
    bool has_focus() const;
    void hide_keeping_focus();
    void place();

    QPointer<QWidget> view_;
    QVBoxLayout* rows_layout_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    std::map<QWebEngineDownloadRequest*, Row> rows_;
};

}  // namespace orvanta::toolkit::qt
