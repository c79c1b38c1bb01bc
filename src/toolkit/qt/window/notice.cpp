/*
 * Shows a passing message label and gives it its own accessible interface through a factory that
 * the first notice registers; each appearance then resets the one hide timer.
 */
#include "toolkit/qt/window/notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace orvanta::toolkit::qt {
namespace {

// A notice as assistive technologies see it: an alert whose name is its text.
class NoticeAccessible final : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* notice_accessible(const QString& class_name, QObject* object) {
    // A null answer leaves objects of other classes to Qt's remaining factories.
    if (class_name != QLatin1String(Notice::staticMetaObject.className()) || !object->isWidgetType()) return nullptr;
    return new NoticeAccessible(static_cast<Notice*>(object));
}

}  // namespace

Notice::Notice(const QString& text, QWidget* parent) : QLabel(text, parent) {
    static const bool installed = [] {
        QAccessible::installFactory(notice_accessible);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide_timer_.setSingleShot(true);
    QObject::connect(&hide_timer_, &QTimer::timeout, this, &QWidget::hide);
}

void Notice::appear(std::optional<std::chrono::milliseconds> shown_for) {
    // Showing a visible widget changes nothing, so it is hidden first to make a new "showing"
    // change.
    if (isVisible()) hide();
    show();
    raise();
    if (shown_for) {
        // Restarts a running timer: 3000 ms given at 0 and again at 2000 hides at 5000.
        hide_timer_.start(*shown_for);
    } else {
        // Otherwise an earlier timed appearance would still hide this one.
        hide_timer_.stop();
    }
}

}  // namespace orvanta::toolkit::qt
