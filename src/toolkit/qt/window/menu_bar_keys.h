#pragma once
// The menu bar from the keyboard, as in other programs of the desktop: F10 opens the first
// menu, a lone Alt moves the focus to the menu bar and a second one (or Escape) back to where
// it was. Access keys (Alt and a letter of a menu's title) are the menu bar's own.

#include <QObject>
#include <QPointer>

class QMainWindow;
class QWebEngineView;

namespace orvanta::toolkit::qt {

class MenuBarKeys final : public QObject {
public:
    MenuBarKeys(QMainWindow* window, QWebEngineView* view);
    ~MenuBarKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle_menu_bar_focus();

    QPointer<QMainWindow> window_;
    QPointer<QWebEngineView> view_;
    // An Alt press with nothing else pressed or clicked since.
    bool lone_alt_ = false;
    // The events the shell sends the menu bar itself pass untouched.
    bool sending_ = false;
};

}  // namespace orvanta::toolkit::qt
