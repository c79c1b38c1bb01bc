/*
 * Fills an operation table with named calls that read or change Qt windows and answer in JSON. An
 * operation on one window goes through on_window, which looks the window up by label on each call
 * and hands its widget to a small function; yes-or-no questions take the same path through flag.
 * Monitor queries and the two lists have no target window and are added directly. Qt measures in
 * logical units while callers see physical pixels, so sizes and positions are scaled up on the way
 * out and set_size divides on the way in. Widgets belong to the GUI thread, so the operations have
 * to run there.
 */
#include "toolkit/qt/window/window_ops.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

#include "toolkit/qt/window/qt_window.h"

namespace orvanta::toolkit::qt {
namespace {

using ops::CallContext;
using ops::CallError;
using ops::CallResult;
using ops::Json;

// The F variant keeps fractional scales such as 1.25, which the conversions below depend on.
qreal ratio_of(const QWidget* widget) { return widget->devicePixelRatioF(); }

// Rounds to the nearest whole pixel, halves away from zero: at a ratio of 1.25, 101 logical units
// are 126.25 and become 126, while -10 units are -12.5 and become -13.
long physical(qreal logical, qreal ratio) { return std::lround(logical * ratio); }

Json position(QPoint point, qreal ratio) { return {{"x", physical(point.x(), ratio)}, {"y", physical(point.y(), ratio)}}; }

Json size(QSize extent, qreal ratio) {
    return {{"width", physical(extent.width(), ratio)}, {"height", physical(extent.height(), ratio)}};
}

// A missing screen becomes JSON null, so callers can pass on what Qt gives them without a check of
// their own. Origin and extent are both scaled by the screen's own ratio: 1920 x 1080 at 1.5 is
// reported as 2880 x 1620.
Json monitor(const QScreen* screen) {
    if (!screen) return nullptr;
    const qreal ratio = screen->devicePixelRatio();
    return {{"name", screen->name().toStdString()},
            {"position", position(screen->geometry().topLeft(), ratio)},
            {"size", size(screen->geometry().size(), ratio)},
            {"scale_factor", ratio}};
}

// The window an operation is about: the "label" argument, or the caller's own window.
using WindowOperation = std::function<CallResult(QtWindow& window, QMainWindow& widget, const Json& args)>;

// The directory arrives by reference but is captured as a copy, which lets the finished operation
// outlive the call that registered it.
ops::Operation on_window(const WindowDirectory& windows, WindowOperation body) {
    return [windows, body = std::move(body)](const CallContext& context, const Json& args) -> CallResult {
        std::string label(context.window);
        // A label that is present but not a text is refused instead of falling back to the
        // caller's window, so a malformed request cannot act on a window it did not name.
        if (args.contains("label")) {
            if (!args["label"].is_string()) return ops::invalid_argument("the argument \"label\" must be a text");
            label = args["label"].get<std::string>();
        }
        QtWindow* window = windows.find(label);
        // The body receives references, so a null from either lookup has to end here. The lookup
        // is repeated on each call, and no window pointer is kept between calls.
        if (!window || !window->widget()) {
            return CallError{std::string(ops::FAILED), "no window labelled \"" + label + "\""};
        }
        return body(*window, *window->widget(), args);
    };
}

// Registers a yes-or-no question. Since it goes through on_window, the question takes the same
// optional "label" and gives the same error for an unknown window as the other operations.
void flag(ops::OperationTable& table, const WindowDirectory& windows, std::string name,
          std::function<bool(const QMainWindow&)> read) {
    table.add(std::move(name), on_window(windows, [read = std::move(read)](QtWindow&, QMainWindow& widget, const Json&)
                                                      -> CallResult { return Json(read(widget)); }));
}

// Equal minimum and maximum sizes are what QWidget::setFixedSize leaves behind, so they mark a
// window of fixed size. The same test answers window.is_maximizable.
bool resizable(const QMainWindow& widget) { return widget.minimumSize() != widget.maximumSize(); }

// ---------------------------------------------------------------- the operations, one each

CallResult window_title(QtWindow&, QMainWindow& w, const Json&) { return Json(w.windowTitle().toStdString()); }

// Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of #202020 has
// lightness 32 and counts as dark.
CallResult window_theme(QtWindow&, QMainWindow& w, const Json&) {
    // Qt 6.4 has no colour-scheme query; the palette's window colour tells.
    return Json(w.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light");
}

// The origin of the client area in global coordinates, below any title bar; outer_position takes
// the corner of the frame instead.
CallResult inner_position(QtWindow&, QMainWindow& w, const Json&) {
    return position(w.mapToGlobal(QPoint(0, 0)), ratio_of(&w));
}

CallResult outer_position(QtWindow&, QMainWindow& w, const Json&) {
    return position(w.frameGeometry().topLeft(), ratio_of(&w));
}

CallResult inner_size(QtWindow&, QMainWindow& w, const Json&) { return size(w.size(), ratio_of(&w)); }

CallResult outer_size(QtWindow&, QMainWindow& w, const Json&) { return size(w.frameGeometry().size(), ratio_of(&w)); }

CallResult scale_factor(QtWindow&, QMainWindow& w, const Json&) { return Json(ratio_of(&w)); }

// The pointer position is global and is scaled with the ratio of the screen the window is on, or
// left unscaled when the window has no screen.
CallResult cursor_position(QtWindow&, QMainWindow& w, const Json&) {
    const QScreen* screen = w.screen();
    return position(QCursor::pos(), screen ? screen->devicePixelRatio() : 1.0);
}

CallResult current_monitor(QtWindow&, QMainWindow& w, const Json&) { return monitor(w.screen()); }

CallResult primary_monitor(const CallContext&, const Json&) { return monitor(QGuiApplication::primaryScreen()); }

CallResult available_monitors(const CallContext&, const Json&) {
    // Starting from an explicit array makes the answer an empty list, not null, when there are no
    // screens.
    Json all = Json::array();
    for (const QScreen* screen : QGuiApplication::screens()) all.push_back(monitor(screen));
    return all;
}

// Takes a point in physical pixels and answers null when no screen contains it.
CallResult monitor_from_point(const CallContext&, const Json& args) {
    if (!args.contains("x") || !args.contains("y") || !args["x"].is_number() || !args["y"].is_number()) {
        return ops::invalid_argument("the arguments \"x\" and \"y\" must be numbers");
    }
    const double x = args["x"].get<double>();
    const double y = args["y"].get<double>();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect area = screen->geometry();
        // Each screen is scaled the way monitor() reports it, so the point is compared in the
        // units callers already know: a screen at logical x 1920 with ratio 1.5 starts at 2880
        // here.
        const QRectF physical_area(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio);
        if (physical_area.contains(x, y)) return monitor(screen);
    }
    return Json(nullptr);
}

bool always_on_top(const QMainWindow& w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// Without CustomizeWindowHint the window keeps the default title bar, whose buttons need not
// appear in the flags, so the answer is yes. With the hint, just the buttons asked for exist and
// the close flag decides.
bool closable(const QMainWindow& w) {
    return !w.windowFlags().testFlag(Qt::CustomizeWindowHint) || w.windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

bool decorated(const QMainWindow& w) { return !w.windowFlags().testFlag(Qt::FramelessWindowHint); }

bool enabled(const QMainWindow& w) { return w.isEnabled(); }

bool focused(const QMainWindow& w) { return w.isActiveWindow(); }

bool fullscreen(const QMainWindow& w) { return w.isFullScreen(); }

bool maximized(const QMainWindow& w) { return w.isMaximized(); }

bool minimizable(const QMainWindow& w) {
    return !w.windowFlags().testFlag(Qt::CustomizeWindowHint) || w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

bool minimized(const QMainWindow& w) { return w.isMinimized(); }

// Qt also calls a window visible when it is minimised or covered by others, so this can be true
// together with window.is_minimized.
bool visible(const QMainWindow& w) { return w.isVisible(); }

CallResult toggle_maximize(QtWindow&, QMainWindow& w, const Json&) {
    if (w.isMaximized()) {
        w.showNormal();
    } else {
        w.showMaximized();
    }
    return Json(nullptr);
}

// close() sends a close event that the window may ignore; the answer is null in either case.
CallResult close_window(QtWindow&, QMainWindow& w, const Json&) {
    w.close();
    return Json(nullptr);
}

CallResult set_title(QtWindow&, QMainWindow& w, const Json& args) {
    auto title = ops::text_argument(args, "title");
    // The check has to come before the title is read, because a failed lookup holds an error
    // instead of a text.
    if (!title) return ops::invalid_argument(title.error().description);
    w.setWindowTitle(QString::fromStdString(*title));
    return Json(nullptr);
}

CallResult set_size(QtWindow&, QMainWindow& w, const Json& args) {
    if (!args.contains("width") || !args.contains("height") || !args["width"].is_number() ||
        !args["height"].is_number()) {
        return ops::invalid_argument("the arguments \"width\" and \"height\" must be numbers");
    }
    const qreal ratio = ratio_of(&w);
    // The inverse of physical(): at a ratio of 1.25 a requested width of 1000 becomes 800 logical
    // units. QWidget::resize sets the client area without the frame, so the result corresponds to
    // window.inner_size, and Qt keeps it within the widget's minimum and maximum size.
    w.resize(static_cast<int>(std::lround(args["width"].get<double>() / ratio)),
             static_cast<int>(std::lround(args["height"].get<double>() / ratio)));
    return Json(nullptr);
}

// The offset is relative to the client area of the window, not to the screen. mapTo requires the
// view to be a descendant of the window's widget; without a view the answer is 0, 0.
CallResult webview_position(QtWindow& window, QMainWindow& w, const Json&) {
    const QWidget* view = window.view();
    return position(view ? view->mapTo(&w, QPoint(0, 0)) : QPoint(), ratio_of(&w));
}

CallResult webview_size(QtWindow& window, QMainWindow& w, const Json&) {
    const QWidget* view = window.view();
    return size(view ? view->size() : QSize(), ratio_of(&w));
}

ops::Operation list_windows(const WindowDirectory& windows) {
    return [windows](const CallContext&, const Json&) -> CallResult { return Json(windows.labels()); };
}

ops::Operation list_webviews(const WindowDirectory& windows) {
    return [windows](const CallContext&, const Json&) -> CallResult {
        Json all = Json::array();
        for (const std::string& label : windows.labels()) {
            // A label that no longer leads to a window is left out of the list instead of failing
            // the whole call.
            if (QtWindow* window = windows.find(label)) {
                all.push_back({{"label", std::string(window->webview().label())}, {"window", label}});
            }
        }
        return all;
    };
}

}  // namespace

// The directory is copied into each operation that needs it, so its two functions must stay
// callable for as long as the table is used.
void add_window_operations(ops::OperationTable& table, WindowDirectory windows) {
    table.add("window.list", list_windows(windows));
    table.add("window.title", on_window(windows, window_title));
    table.add("window.theme", on_window(windows, window_theme));
    table.add("window.inner_position", on_window(windows, inner_position));
    table.add("window.outer_position", on_window(windows, outer_position));
    table.add("window.inner_size", on_window(windows, inner_size));
    table.add("window.outer_size", on_window(windows, outer_size));
    table.add("window.scale_factor", on_window(windows, scale_factor));
    table.add("window.cursor_position", on_window(windows, cursor_position));
    table.add("window.current_monitor", on_window(windows, current_monitor));
    table.add("window.primary_monitor", primary_monitor);
    table.add("window.available_monitors", available_monitors);
    table.add("window.monitor_from_point", monitor_from_point);
    flag(table, windows, "window.is_always_on_top", always_on_top);
    flag(table, windows, "window.is_closable", closable);
    flag(table, windows, "window.is_decorated", decorated);
    flag(table, windows, "window.is_enabled", enabled);
    flag(table, windows, "window.is_focused", focused);
    flag(table, windows, "window.is_fullscreen", fullscreen);
    flag(table, windows, "window.is_maximizable", resizable);
    flag(table, windows, "window.is_maximized", maximized);
    flag(table, windows, "window.is_minimizable", minimizable);
    flag(table, windows, "window.is_minimized", minimized);
    flag(table, windows, "window.is_resizable", resizable);
    flag(table, windows, "window.is_visible", visible);
    table.add("window.toggle_maximize", on_window(windows, toggle_maximize));
    // Offered, never granted to pages: they exist so that the refusal comes from the set.
    table.add("window.close", on_window(windows, close_window));
    table.add("window.set_title", on_window(windows, set_title));
    table.add("window.set_size", on_window(windows, set_size));
    table.add("webview.list", list_webviews(windows));
    table.add("webview.position", on_window(windows, webview_position));
    table.add("webview.size", on_window(windows, webview_size));
}

}  // namespace orvanta::toolkit::qt
