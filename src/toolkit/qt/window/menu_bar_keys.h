#pragma once
// The menu bar from the keyboard, as in other programs of the desktop: F10 opens the first
// menu, a lone Alt moves the focus to the menu bar and a second one (or Escape) back to where
// it was. Access keys (Alt and a letter of a menu's title) are the menu bar's own.

#include <QObject>
#include <QPointer>

class QMainWindow;
class QMenuBar;
class QWebEngineView;

namespace orvanta::toolkit::qt {

// The menu bar's keyboard mode needs the style to allow it; Fusion, Qt's style where the desktop
// names none, does not.
void allow_keyboard_mode(QMenuBar* bar);

class MenuBarKeys final : public QObject {
public:
    MenuBarKeys(QMainWindow* window, QWebEngineView* view);
    ~MenuBarKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMainWindow> window_;
    QPointer<QWebEngineView> view_;
};

}  // namespace orvanta::toolkit::qt
