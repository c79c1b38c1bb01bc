#pragma once
// A compact strip at the bottom edge of a window, over its web view, that shows the
// downloads while they run: file name, bytes received of the total (or a busy bar), and how
// each one ended. It never takes the keyboard focus and never changes the page's layout;
// finished rows leave after a few seconds and the strip hides with the last of them.

#include <QFrame>
#include <QPointer>
#include <map>

class QLabel;
class QProgressBar;
class QTimer;
class QWebEngineDownloadRequest;

namespace orvanta::toolkit::qt {

class DownloadStrip final : public QFrame {
    Q_OBJECT
public:
    // Lies over `view`, a child of the same window.
    DownloadStrip(QWidget* window, QWidget* view);

    // Follows the download until it has ended and its row has left.
    void track(QWebEngineDownloadRequest* request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        QLabel* name = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* status = nullptr;
    };

    void update_row(QWebEngineDownloadRequest* request);
    void remove_row(QWebEngineDownloadRequest* request);
    void place();

    QPointer<QWidget> view_;
    std::map<QWebEngineDownloadRequest*, Row> rows_;
};

}  // namespace orvanta::toolkit::qt
