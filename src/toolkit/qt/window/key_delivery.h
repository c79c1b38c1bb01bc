#pragma once
// The user's own key press, delivered to a web view's input widget by the shell: trusted input
// for the page, which no menu accelerator takes (the shortcut router acts only on what the window
// system delivered). A key the page and the engine leave unhandled comes back to the view; for
// one such key the delivery can stand in another, once.

#include <QDeadlineTimer>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <optional>
#include <string_view>

#include "common/result.h"

namespace orvanta::toolkit::qt {

class KeyDelivery final : public QObject {
public:
    explicit KeyDelivery(QWebEngineView* view);
    ~KeyDelivery() override;

    // accelerator's key press and release; if_unhandled (may be empty) is delivered in its place
    // when the first comes back unhandled.
    Status press(std::string_view accelerator, std::string_view if_unhandled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deliver(QKeyCombination combination);

    // How long an unhandled key may take to come back before its stand-in is dropped.
    static constexpr int RETURN_MS = 3000;
    struct StandIn {
        QKeyCombination returned;
        QKeyCombination instead;
        QDeadlineTimer until;
    };
    QPointer<QWebEngineView> view_;
    std::optional<StandIn> stand_in_;
    bool delivering_ = false;
};

}  // namespace orvanta::toolkit::qt
