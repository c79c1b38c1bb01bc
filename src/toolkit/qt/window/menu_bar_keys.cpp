#include "toolkit/qt/window/menu_bar_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWebEngineView>

namespace orvanta::toolkit::qt {

namespace {

bool is_alt(const QKeyEvent& key) { return key.key() == Qt::Key_Alt || key.key() == Qt::Key_AltGr; }

}  // namespace

MenuBarKeys::MenuBarKeys(QMainWindow* window, QWebEngineView* view) : QObject(window), window_(window), view_(view) {
    QCoreApplication::instance()->installEventFilter(this);
}

MenuBarKeys::~MenuBarKeys() { QCoreApplication::instance()->removeEventFilter(this); }

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    if (sending_ || !window_) return false;
    const auto type = event->type();
    const bool key_event = type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (!key_event && type != QEvent::MouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    auto* bar = qobject_cast<QMenuBar*>(window_->menuWidget());
    if (!bar || bar->actions().isEmpty()) return false;
    if (type == QEvent::MouseButtonPress) {
        lone_alt_ = false;
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (is_alt(*key)) {
        // The engine hands every key the page left alone back to the view, some time later.
        // The menu bar's own Alt handling took those copies for a second press and gave the
        // focus back to the page; here only the keys the user pressed count, and the menu
        // bar never sees an Alt of its own accord.
        if (!event->spontaneous()) return true;
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            lone_alt_ = (key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        } else if (type == QEvent::KeyRelease && lone_alt_ && !key->isAutoRepeat()) {
            lone_alt_ = false;
            toggle_menu_bar_focus();
            return true;
        }
        // The page still sees the Alt key itself.
        return type == QEvent::ShortcutOverride;
    }
    if (type == QEvent::KeyPress) lone_alt_ = false;
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
    } else if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        bar->setActiveAction(bar->actions().constFirst());
    }
    return true;
}

// The menu bar's own keyboard mode (the first title highlighted, the arrow keys and access
// keys moving through it, Escape and a click leaving it, the focus going back to the widget
// that had it) follows an Alt pressed and released alone in the window; it is given exactly
// that pair, once.
void MenuBarKeys::toggle_menu_bar_focus() {
    sending_ = true;
    QKeyEvent override_alt(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release_alt(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &override_alt);
    QCoreApplication::sendEvent(window_, &release_alt);
    sending_ = false;
}

}  // namespace orvanta::toolkit::qt
