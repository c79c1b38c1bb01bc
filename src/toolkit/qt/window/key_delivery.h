#pragma once
// The user's own key press, delivered to a web view's input widget by the shell: trusted input
// for the page, which no menu accelerator takes (the shortcut router acts only on what the window
// system delivered). For a key the page may leave unhandled, another key can stand in, once.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <string_view>

#include "common/result.h"

namespace orvanta::toolkit::qt {

class KeyDelivery final : public QObject {
public:
    explicit KeyDelivery(QWebEngineView* view);

    // accelerator's key press and release; if_unhandled (may be empty) is delivered in its place
    // when no handler on the page cancels the first.
    Status press(std::string_view accelerator, std::string_view if_unhandled);

private:
    void deliver(QKeyCombination combination);
    void watch_then_deliver(QKeyCombination combination, QKeyCombination instead);
    void ask_outcome(QKeyCombination instead, int attempts_left);

    // How often and how long the page's answer about the first key is awaited.
    static constexpr int ASK_INTERVAL_MS = 50;
    static constexpr int ASK_ATTEMPTS = 60;
    QPointer<QWebEngineView> view_;
    int generation_ = 0;
};

}  // namespace orvanta::toolkit::qt
