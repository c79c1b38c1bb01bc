#pragma once
// The menu bar from the keyboard, as in other programs of the desktop: F10 opens the first
// menu, a lone Alt moves the focus to the menu bar and a second one (or Escape) back to where
// it was. Access keys (Alt and a letter of a menu's title) are the menu bar's own.

#include <QEvent>
#include <QObject>
#include <QPointer>

class QMainWindow;
class QMenuBar;

namespace orvanta::toolkit::qt {

// The menu bar's keyboard mode needs the style to allow it; Fusion, Qt's style where the desktop
// names none, does not.
void allow_keyboard_mode(QMenuBar* bar);

class MenuBarKeys final : public QObject {
public:
    explicit MenuBarKeys(QMainWindow* window);
    ~MenuBarKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether event, now at receiver, is a key the engine handed back to the window: the page
    // left it alone, so the engine sends a copy (ShortcutOverride, KeyPress, KeyRelease) to
    // the view's parent, some milliseconds after the user's own key went by.
    bool is_returned_copy(QWidget* receiver, QEvent* event);

    QPointer<QMainWindow> window_;
    // The Alt key event last seen, and where, to tell its way up from a copy sent anew.
    const QEvent* step_event_ = nullptr;
    QEvent::Type step_type_ = QEvent::None;
    QPointer<QWidget> step_widget_;
    bool sent_to_window_ = false;
};

}  // namespace orvanta::toolkit::qt
