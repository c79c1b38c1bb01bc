#include "toolkit/qt/window/menu_bar_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QWebEngineView>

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

MenuBarKeys::MenuBarKeys(QMainWindow* window, QWebEngineView* view) : QObject(window), window_(window), view_(view) {
    QCoreApplication::instance()->installEventFilter(this);
}

MenuBarKeys::~MenuBarKeys() { QCoreApplication::instance()->removeEventFilter(this); }

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!window_) return false;
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    auto* bar = qobject_cast<QMenuBar*>(window_->menuWidget());
    if (!bar || bar->actions().isEmpty()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The engine hands every key the page left alone back to the view, some time later. The
    // menu bar took such a copy of Alt for a second press and gave the focus back to the page
    // 10 to 190 ms after a lone Alt had moved it to the menu bar; those copies stop at the view.
    if (is_alt(*key)) return watched == view_ && !event->spontaneous();
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
    } else if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        bar->setActiveAction(bar->actions().constFirst());
    }
    return true;
}

}  // namespace orvanta::toolkit::qt
