#pragma once
// A moment's message over the window (the zoom level, the way out of full screen) that a
// screen reader reads out as an alert when it appears. It never takes the keyboard focus.

#include <QLabel>
#include <QTimer>
#include <chrono>
#include <optional>

namespace orvanta::toolkit::qt {

class Notice final : public QLabel {
    Q_OBJECT
public:
    Notice(const QString& text, QWidget* parent);

    // Shows the notice on top; one already shown is shown anew, so that a screen reader
    // reads a changed text as well. Qt 6.4 has no announcement event (it came with 6.8):
    // the alert role and the "showing" change are what reach assistive technologies on
    // every version, and using only them keeps 6.8 from reading a notice twice. Given
    // `shown_for`, it hides itself that long after the last time it appeared (an earlier
    // notice's end never cuts a later one short); without, it stays.
    void appear(std::optional<std::chrono::milliseconds> shown_for = std::nullopt);

private:
    QTimer hide_timer_;
};

}  // namespace orvanta::toolkit::qt
