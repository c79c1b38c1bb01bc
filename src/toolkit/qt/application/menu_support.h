#pragma once
// What the shell's own menu bar and the menus pages build share: label and accelerator
// conversion, and the router that gives menu accelerators precedence over the web view.

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/accelerator.h"

namespace orvanta::toolkit::qt {

#ifdef Q_OS_MACOS
inline constexpr bool IS_MACOS = true;
#else
inline constexpr bool IS_MACOS = false;
#endif

inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt names Command "Ctrl" and Control "Meta" on macOS; elsewhere the names mean the keys.
inline std::optional<QKeySequence> to_key_sequence(const KeyChord& chord) {
    QString text;
    const bool command = chord.meta;
    const bool control = chord.control;
    if (IS_MACOS ? command : control) text += QStringLiteral("Ctrl+");
    if (IS_MACOS ? control : command) text += QStringLiteral("Meta+");
    if (chord.alt) text += QStringLiteral("Alt+");
    if (chord.shift) text += QStringLiteral("Shift+");
    text += to_qstring(chord.key);
    QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
        return std::nullopt;
    }
    return sequence;
}

inline QString menu_text(std::string_view label) {
    // A label is shown as written: an ampersand is not a mnemonic marker.
    return to_qstring(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A menu's title with its access key: Qt underlines the letter after the one "&" and reads the
// title without it, so what is shown and what a screen reader says stay the label's words.
inline QString menu_title(std::string_view label, std::optional<std::size_t> access_key) {
    if (!access_key || *access_key >= label.size()) return menu_text(label);
    return menu_text(label.substr(0, *access_key)) + QLatin1Char('&') + menu_text(label.substr(*access_key));
}

// The web view claims some keys for its own editing commands while a text field has focus
// (Control+Z among them), so a plain QAction shortcut on those keys would never fire. The
// router takes the menu bar's accelerators first, for whichever widget of the window has
// focus. An entry counts only while its menu bar is the one its window shows.
class ShortcutRouter final : public QObject {
public:
    void add(const QKeySequence& sequence, QAction* action, QMainWindow* window, QWidget* bar) {
        std::erase_if(entries_, [](const Entry& entry) { return !entry.action || !entry.window || !entry.bar; });
        entries_.push_back({sequence, action, window, bar});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        auto* key_event = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(QKeyCombination(key_event->modifiers() & ~Qt::KeypadModifier,
                                                   static_cast<Qt::Key>(key_event->key())));
        QWidget* window = widget->window();
        for (const auto& entry : entries_) {
            if (!entry.action || !entry.window || entry.window != window || !entry.action->isEnabled()) continue;
            if (!entry.bar || entry.window->menuWidget() != entry.bar) continue;
            if (entry.sequence != pressed) continue;
            if (type == QEvent::ShortcutOverride) {
                // Claim the key so that it arrives here as a key press, whatever the page
                // would have done with it.
                event->accept();
                return true;
            }
            // Only the user's key press runs the item. A key the shell hands the page itself
            // (Undo's and Redo's), and its copy that comes back when the page leaves it
            // unhandled, are the page's: those carry no key of the keyboard. Whether the event
            // came straight from the window system cannot tell them apart: with a screen reader
            // running, Qt's accessibility bridge holds every key press back and posts a copy of
            // it (keeping its keyboard codes) once the screen reader has seen it.
            if (key_event->nativeScanCode() == 0 && key_event->nativeVirtualKey() == 0) return false;
            entry.action->trigger();
            return true;
        }
        return false;
    }

private:
    struct Entry {
        QKeySequence sequence;
        QPointer<QAction> action;
        QPointer<QMainWindow> window;
        QPointer<QWidget> bar;
    };
    std::vector<Entry> entries_;
};

}  // namespace orvanta::toolkit::qt
