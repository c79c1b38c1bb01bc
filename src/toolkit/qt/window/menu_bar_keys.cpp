#include "toolkit/qt/window/menu_bar_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>

namespace orvanta::toolkit::qt {

namespace {

class KeyboardModeStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

bool is_alt(const QKeyEvent& key) { return key.key() == Qt::Key_Alt || key.key() == Qt::Key_AltGr; }

}  // namespace

void allow_keyboard_mode(QMenuBar* bar) {
    auto* style = new KeyboardModeStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

MenuBarKeys::MenuBarKeys(QMainWindow* window) : QObject(window), window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

MenuBarKeys::~MenuBarKeys() { QCoreApplication::instance()->removeEventFilter(this); }

bool MenuBarKeys::is_returned_copy(QWidget* receiver, QEvent* event) {
    // A key event goes from the focus widget up to the window, the same event at each step;
    // one that meets this filter first at the window was sent there.
    const bool next_step = event == step_event_ && event->type() == step_type_ && step_widget_ &&
                           receiver == step_widget_->parentWidget();
    if (!next_step) sent_to_window_ = receiver == window_ && !event->spontaneous();
    step_event_ = event;
    step_type_ = event->type();
    step_widget_ = receiver;
    return sent_to_window_;
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!window_) return false;
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    auto* bar = qobject_cast<QMenuBar*>(window_->menuWidget());
    if (!bar || bar->actions().isEmpty()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The menu bar arms itself on Alt's ShortcutOverride at the window and toggles its
    // keyboard mode on the next release of Alt it sees anywhere. The engine's copy of that
    // ShortcutOverride could come after the user's release had already toggled it (a page busy
    // for some 15 ms is enough) and armed it again; the accessibility bridge, which holds every
    // key until the registry answers and then posts it anew, then delivered its own copy of the
    // release, and the focus went back to the page, or Alt and a letter closed its menu again.
    // Only Alt on its way up from the focus widget reaches the window.
    if (is_alt(*key)) return is_returned_copy(widget, event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
    } else if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        bar->setActiveAction(bar->actions().constFirst());
    }
    return true;
}

}  // namespace orvanta::toolkit::qt
