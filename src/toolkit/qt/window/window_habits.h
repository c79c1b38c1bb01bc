#pragma once
// What people expect of any browser window, on the shell's window: zoom by key and wheel with
// the level kept per host, back and forward by key and mouse button, reload, and the shell's
// own page when the application cannot be reached. The decisions (keys, levels, texts, waits)
// are plain C++ in src/window and src/navigation; this only connects them to the engine.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QKeySequence>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "window/window_keys.h"
#include "window/zoom_memory.h"

class QLabel;
class QMainWindow;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

namespace orvanta::toolkit::qt {

class Notice;

class WindowHabits final : public QObject {
public:
    // storage_folder holds the zoom levels; icon_src gives the image the offline page shows,
    // asked for only when that page is first needed (encoding it takes milliseconds at start).
    WindowHabits(QMainWindow* window, QWebEngineView* view, QString storage_folder, QString product_name,
                 std::function<QString()> icon_src);
    ~WindowHabits() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(window::WindowAction action);
    void set_zoom(double level, bool announce);
    void apply_host_zoom();
    void wheel_zoomed();
    void loading_changed(const QWebEngineLoadingInfo& info);
    void watch_network();
    void show_offline(std::optional<int> net_error);
    void retry();
    void schedule_retry();
    // Asks the engine whether the window shows something of its page.
    void when_shown(std::function<void(bool)> answer);
    void show_notice(const QString& text);

    QPointer<QMainWindow> window_;
    QPointer<QWebEngineView> view_;
    QWebEnginePage* page_ = nullptr;
    QString zoom_file_;
    QString product_name_;
    std::function<QString()> icon_source_;
    std::optional<QString> icon_src_;
    window::ZoomMemory zoom_memory_;
    double level_ = 1.0;
    std::vector<std::pair<QKeyCombination, window::WindowAction>> keys_;
    QPointer<Notice> notice_;
    // A failed load of the window's page: the address to land on, and how often it failed.
    QUrl failed_;
    int attempts_ = 0;
    QTimer retry_timer_;
    // A first load that shows nothing for this long says that it is still trying.
    QTimer hang_timer_;
    bool anything_shown_ = false;
    // failed_ is a load that was still connecting, not one that failed.
    bool still_connecting_ = false;
    // Whether the window tries failed_ again by itself (not after a certificate error).
    bool retries_ = false;
    bool network_watched_ = false;
};

}  // namespace orvanta::toolkit::qt
