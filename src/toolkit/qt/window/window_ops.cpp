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

qreal ratio_of(const QWidget* widget) { return widget->devicePixelRatioF(); }

long physical(qreal logical, qreal ratio) { return std::lround(logical * ratio); }

Json position(QPoint point, qreal ratio) { return {{"x", physical(point.x(), ratio)}, {"y", physical(point.y(), ratio)}}; }

Json size(QSize extent, qreal ratio) {
    return {{"width", physical(extent.width(), ratio)}, {"height", physical(extent.height(), ratio)}};
}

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

ops::Operation on_window(const WindowDirectory& windows, WindowOperation body) {
    return [windows, body = std::move(body)](const CallContext& context, const Json& args) -> CallResult {
        std::string label(context.window);
        if (args.contains("label")) {
            if (!args["label"].is_string()) return ops::invalid_argument("the argument \"label\" must be a text");
            label = args["label"].get<std::string>();
        }
        QtWindow* window = windows.find(label);
        if (!window || !window->widget()) {
            return CallError{std::string(ops::FAILED), "no window labelled \"" + label + "\""};
        }
        return body(*window, *window->widget(), args);
    };
}

void flag(ops::OperationTable& table, const WindowDirectory& windows, std::string name,
          std::function<bool(const QMainWindow&)> read) {
    table.add(std::move(name), on_window(windows, [read = std::move(read)](QtWindow&, QMainWindow& widget, const Json&)
                                                      -> CallResult { return Json(read(widget)); }));
}

bool resizable(const QMainWindow& widget) { return widget.minimumSize() != widget.maximumSize(); }

}  // namespace

void add_window_operations(ops::OperationTable& table, WindowDirectory windows) {
    table.add("window.list", [windows](const CallContext&, const Json&) -> CallResult { return Json(windows.labels()); });
    table.add("window.title", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return Json(w.windowTitle().toStdString());
              }));
    table.add("window.theme", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  // Qt 6.4 has no colour-scheme query; the palette's window colour tells.
                  return Json(w.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light");
              }));
    table.add("window.inner_position", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return position(w.mapToGlobal(QPoint(0, 0)), ratio_of(&w));
              }));
    table.add("window.outer_position", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return position(w.frameGeometry().topLeft(), ratio_of(&w));
              }));
    table.add("window.inner_size", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return size(w.size(), ratio_of(&w));
              }));
    table.add("window.outer_size", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return size(w.frameGeometry().size(), ratio_of(&w));
              }));
    table.add("window.scale_factor", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return Json(ratio_of(&w));
              }));
    table.add("window.cursor_position", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  const QScreen* screen = w.screen();
                  return position(QCursor::pos(), screen ? screen->devicePixelRatio() : 1.0);
              }));
    table.add("window.current_monitor", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  return monitor(w.screen());
              }));
    table.add("window.primary_monitor",
              [](const CallContext&, const Json&) -> CallResult { return monitor(QGuiApplication::primaryScreen()); });
    table.add("window.available_monitors", [](const CallContext&, const Json&) -> CallResult {
        Json all = Json::array();
        for (const QScreen* screen : QGuiApplication::screens()) all.push_back(monitor(screen));
        return all;
    });
    table.add("window.monitor_from_point", [](const CallContext&, const Json& args) -> CallResult {
        if (!args.contains("x") || !args.contains("y") || !args["x"].is_number() || !args["y"].is_number()) {
            return ops::invalid_argument("the arguments \"x\" and \"y\" must be numbers");
        }
        const double x = args["x"].get<double>();
        const double y = args["y"].get<double>();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const qreal ratio = screen->devicePixelRatio();
            const QRect area = screen->geometry();
            const QRectF physical_area(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio);
            if (physical_area.contains(x, y)) return monitor(screen);
        }
        return Json(nullptr);
    });

    flag(table, windows, "window.is_always_on_top",
         [](const QMainWindow& w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); });
    flag(table, windows, "window.is_closable", [](const QMainWindow& w) {
        return !w.windowFlags().testFlag(Qt::CustomizeWindowHint) || w.windowFlags().testFlag(Qt::WindowCloseButtonHint);
    });
    flag(table, windows, "window.is_decorated",
         [](const QMainWindow& w) { return !w.windowFlags().testFlag(Qt::FramelessWindowHint); });
    flag(table, windows, "window.is_enabled", [](const QMainWindow& w) { return w.isEnabled(); });
    flag(table, windows, "window.is_focused", [](const QMainWindow& w) { return w.isActiveWindow(); });
    flag(table, windows, "window.is_fullscreen", [](const QMainWindow& w) { return w.isFullScreen(); });
    flag(table, windows, "window.is_maximizable", [](const QMainWindow& w) { return resizable(w); });
    flag(table, windows, "window.is_maximized", [](const QMainWindow& w) { return w.isMaximized(); });
    flag(table, windows, "window.is_minimizable", [](const QMainWindow& w) {
        return !w.windowFlags().testFlag(Qt::CustomizeWindowHint) ||
               w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
    });
    flag(table, windows, "window.is_minimized", [](const QMainWindow& w) { return w.isMinimized(); });
    flag(table, windows, "window.is_resizable", [](const QMainWindow& w) { return resizable(w); });
    flag(table, windows, "window.is_visible", [](const QMainWindow& w) { return w.isVisible(); });

    table.add("window.toggle_maximize", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  if (w.isMaximized()) {
                      w.showNormal();
                  } else {
                      w.showMaximized();
                  }
                  return Json(nullptr);
              }));

    // Offered, never granted to pages: they exist so that the refusal comes from the set.
    table.add("window.close", on_window(windows, [](QtWindow&, QMainWindow& w, const Json&) -> CallResult {
                  w.close();
                  return Json(nullptr);
              }));
    table.add("window.set_title", on_window(windows, [](QtWindow&, QMainWindow& w, const Json& args) -> CallResult {
                  auto title = ops::text_argument(args, "title");
                  if (!title) return ops::invalid_argument(title.error().description);
                  w.setWindowTitle(QString::fromStdString(*title));
                  return Json(nullptr);
              }));
    table.add("window.set_size", on_window(windows, [](QtWindow&, QMainWindow& w, const Json& args) -> CallResult {
                  if (!args.contains("width") || !args.contains("height") || !args["width"].is_number() ||
                      !args["height"].is_number()) {
                      return ops::invalid_argument("the arguments \"width\" and \"height\" must be numbers");
                  }
                  const qreal ratio = ratio_of(&w);
                  w.resize(static_cast<int>(std::lround(args["width"].get<double>() / ratio)),
                           static_cast<int>(std::lround(args["height"].get<double>() / ratio)));
                  return Json(nullptr);
              }));

    table.add("webview.list", [windows](const CallContext&, const Json&) -> CallResult {
        Json all = Json::array();
        for (const std::string& label : windows.labels()) {
            if (QtWindow* window = windows.find(label)) {
                all.push_back({{"label", std::string(window->webview().label())}, {"window", label}});
            }
        }
        return all;
    });
    table.add("webview.position", on_window(windows, [](QtWindow& window, QMainWindow& w, const Json&) -> CallResult {
                  const QWidget* view = window.view();
                  return position(view ? view->mapTo(&w, QPoint(0, 0)) : QPoint(), ratio_of(&w));
              }));
    table.add("webview.size", on_window(windows, [](QtWindow& window, QMainWindow& w, const Json&) -> CallResult {
                  const QWidget* view = window.view();
                  return size(view ? view->size() : QSize(), ratio_of(&w));
              }));
}

}  // namespace orvanta::toolkit::qt
