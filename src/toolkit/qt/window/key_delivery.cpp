#include "toolkit/qt/window/key_delivery.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <string>

#include "toolkit/accelerator.h"
#include "toolkit/qt/application/menu_support.h"

namespace orvanta::toolkit::qt {

namespace {

std::optional<QKeyCombination> combination_of(std::string_view accelerator) {
    const auto chord = parse_accelerator(accelerator, IS_MACOS);
    const auto sequence = chord ? to_key_sequence(*chord) : std::nullopt;
    if (!sequence) return std::nullopt;
    return (*sequence)[0];
}

QKeyCombination pressed_combination(const QKeyEvent& key) {
    return QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key.key()));
}

}  // namespace

KeyDelivery::KeyDelivery(QWebEngineView* view) : QObject(view), view_(view) {
    QCoreApplication::instance()->installEventFilter(this);
}

KeyDelivery::~KeyDelivery() { QCoreApplication::instance()->removeEventFilter(this); }

Status KeyDelivery::press(std::string_view accelerator, std::string_view if_unhandled) {
    if (!view_) return make_error("the web view no longer exists");
    const auto combination = combination_of(accelerator);
    if (!combination) return make_error("\"" + std::string(accelerator) + "\" is not an accelerator");
    stand_in_.reset();
    if (!if_unhandled.empty()) {
        const auto instead = combination_of(if_unhandled);
        if (!instead) return make_error("\"" + std::string(if_unhandled) + "\" is not an accelerator");
        stand_in_ = StandIn{*combination, *instead, QDeadlineTimer(RETURN_MS)};
    }
    deliver(*combination);
    return {};
}

void KeyDelivery::deliver(QKeyCombination combination) {
    // The engine's input widget, which it replaces at times, is the view's focus proxy.
    QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_.data();
    // Without text: the engine then sends the page one keydown and no keypress, and hands the
    // keydown back exactly when the page and its own key bindings left it unhandled (a key with
    // text would come back through its keypress, handled or not). The page still reads the key
    // ("z", keyCode 90) and its modifiers.
    delivering_ = true;
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &release);
    delivering_ = false;
}

bool KeyDelivery::eventFilter(QObject* watched, QEvent* event) {
    // An unhandled key comes back to the view or the widgets around it, as a copy the engine
    // sends: never one the window system delivered, nor the one being delivered.
    if (delivering_ || !stand_in_ || !view_ || event->type() != QEvent::KeyPress || event->spontaneous()) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !(widget == view_ || widget->isAncestorOf(view_))) return false;
    if (stand_in_->until.hasExpired()) {
        stand_in_.reset();
        return false;
    }
    if (pressed_combination(*static_cast<QKeyEvent*>(event)) != stand_in_->returned) return false;
    const QKeyCombination instead = stand_in_->instead;
    stand_in_.reset();
    deliver(instead);
    return true;
}

}  // namespace orvanta::toolkit::qt
