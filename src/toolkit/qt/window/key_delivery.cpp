#include "toolkit/qt/window/key_delivery.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>
#include <QWebEnginePage>
#include <optional>
#include <string>

#include "toolkit/accelerator.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/window/qt_window.h"

namespace orvanta::toolkit::qt {

namespace {

std::optional<QKeyCombination> combination_of(std::string_view accelerator) {
    const auto chord = parse_accelerator(accelerator, IS_MACOS);
    const auto sequence = chord ? to_key_sequence(*chord) : std::nullopt;
    if (!sequence) return std::nullopt;
    return (*sequence)[0];
}

// In the shell's world of the top-level document: the next trusted keydown of this key is
// watched from the window, after every handler of the page's elements and document. A keydown
// no handler cancelled is cancelled here (so that the engine's own binding of the key does not
// run as well) and noted as unhandled.
QString watch_script(QKeyCombination combination) {
    const QChar letter = QChar(static_cast<int>(combination.key())).toLower();
    return QStringLiteral(
               "(()=>{const w=window;if(w.__ovKeyWatch)removeEventListener('keydown',w.__ovKeyWatch);"
               "w.__ovKeyOutcome='';w.__ovKeyWatch=e=>{if(!e.isTrusted||!(e.ctrlKey||e.metaKey)||"
               "e.key.toLowerCase()!=='%1')return;removeEventListener('keydown',w.__ovKeyWatch);"
               "w.__ovKeyWatch=null;if(e.defaultPrevented){w.__ovKeyOutcome='handled';return}"
               "e.preventDefault();w.__ovKeyOutcome='unhandled'};addEventListener('keydown',w.__ovKeyWatch);"
               "return true})()")
        .arg(letter);
}

constexpr const char* OUTCOME_SCRIPT = "window.__ovKeyOutcome||''";
constexpr const char* UNWATCH_SCRIPT =
    "(()=>{const w=window;if(w.__ovKeyWatch)removeEventListener('keydown',w.__ovKeyWatch);w.__ovKeyWatch=null})()";

}  // namespace

KeyDelivery::KeyDelivery(QWebEngineView* view) : QObject(view), view_(view) {}

Status KeyDelivery::press(std::string_view accelerator, std::string_view if_unhandled) {
    if (!view_) return make_error("the web view no longer exists");
    const auto combination = combination_of(accelerator);
    if (!combination) return make_error("\"" + std::string(accelerator) + "\" is not an accelerator");
    ++generation_;
    if (if_unhandled.empty()) {
        deliver(*combination);
        return {};
    }
    const auto instead = combination_of(if_unhandled);
    if (!instead) return make_error("\"" + std::string(if_unhandled) + "\" is not an accelerator");
    watch_then_deliver(*combination, *instead);
    return {};
}

void KeyDelivery::deliver(QKeyCombination combination) {
    if (!view_) return;
    // The engine's input widget, which it replaces at times, is the view's focus proxy.
    QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_.data();
    // Without text: the engine then sends the page one keydown and no keypress. The page still
    // reads the key ("z", keyCode 90) and its modifiers.
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &release);
}

// The watch is in place before the key goes; the page's answer is then asked for until it
// comes, since the key and the question reach the page by different ways.
void KeyDelivery::watch_then_deliver(QKeyCombination combination, QKeyCombination instead) {
    const int generation = generation_;
    view_->page()->runJavaScript(watch_script(combination), SHELL_SCRIPT_WORLD,
                                 [this, guard = QPointer<KeyDelivery>(this), generation, combination,
                                  instead](const QVariant& installed) {
                                     if (!guard || generation != generation_ || !installed.toBool()) return;
                                     deliver(combination);
                                     ask_outcome(instead, ASK_ATTEMPTS);
                                 });
}

void KeyDelivery::ask_outcome(QKeyCombination instead, int attempts_left) {
    if (!view_) return;
    const int generation = generation_;
    view_->page()->runJavaScript(
        QString::fromLatin1(OUTCOME_SCRIPT), SHELL_SCRIPT_WORLD,
        [this, guard = QPointer<KeyDelivery>(this), generation, instead, attempts_left](const QVariant& outcome) {
            if (!guard || generation != generation_ || !view_) return;
            const QString answer = outcome.toString();
            if (answer == QLatin1String("unhandled")) deliver(instead);
            if (!answer.isEmpty()) return;
            if (attempts_left <= 1) {
                view_->page()->runJavaScript(QString::fromLatin1(UNWATCH_SCRIPT), SHELL_SCRIPT_WORLD);
                return;
            }
            QTimer::singleShot(ASK_INTERVAL_MS, this, [this, guard, generation, instead, attempts_left] {
                if (guard && generation == generation_) ask_outcome(instead, attempts_left - 1);
            });
        });
}

}  // namespace orvanta::toolkit::qt
