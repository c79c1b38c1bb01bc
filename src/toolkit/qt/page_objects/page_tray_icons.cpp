#include "toolkit/qt/page_objects/page_tray_icons.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "toolkit/ops/paths.h"
#include "toolkit/ops/resource_args.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/page_objects/page_images.h"
#include "toolkit/qt/page_objects/page_menus.h"

namespace orvanta::toolkit::qt {
namespace {

class TrayResource final : public IconHolder {
public:
    TrayResource() : icon(std::make_unique<QSystemTrayIcon>()) {}
    ~TrayResource() override {
        // Off the bus first, while the menu it may show still exists.
        if (icon) icon->hide();
    }
    static constexpr ops::ResourceKind KIND = ops::ResourceKind::Tray;
    ops::ResourceKind kind() const override { return KIND; }
    std::unique_ptr<QSystemTrayIcon> icon;
    std::string id;
    QPointer<QMenu> menu;
    bool menu_on_left_click = false;
    bool icon_as_template = false;
    std::string title;
    std::string temp_dir;
};

QString tray_click(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return QStringLiteral("left");
    case QSystemTrayIcon::Context:
        return QStringLiteral("right");
    case QSystemTrayIcon::MiddleClick:
        return QStringLiteral("middle");
    case QSystemTrayIcon::DoubleClick:
        return QStringLiteral("double");
    case QSystemTrayIcon::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ops::Operation on_tray(PageResources& resources, ResourceBody<TrayResource> body) {
    return on_resource<TrayResource>(resources, std::move(body));
}

CallResult set_tray_icon(PageResources& resources, const CallContext& context, TrayResource& tray, const Json& args) {
    auto icon = ops::optional_argument<std::uint64_t>(args, "icon");
    if (!icon) return ops::invalid_argument(icon.error().description);
    QSystemTrayIcon* shown = tray.icon.get();
    if (!*icon) {
        // The application's own icon, which is not the page's to count.
        (void)give_icon(resources, context, tray, nullptr, [](const QIcon&) {});
        shown->setIcon(QApplication::windowIcon());
        return Json(nullptr);
    }
    auto* image = find_resource<ImageResource>(resources, context, **icon);
    if (!image) return ops::unknown_resource(ops::ResourceKind::Image, **icon);
    if (Status given = give_icon(resources, context, tray, &image->image,
                                 [shown](const QIcon& made) { shown->setIcon(made); });
        !given) {
        return ops::failed(given.error().description);
    }
    return Json(nullptr);
}

CallResult set_tray_menu(PageResources& resources, const CallContext& context, TrayResource& tray, const Json& args) {
    auto menu = ops::optional_argument<std::uint64_t>(args, "menu");
    if (!menu) return ops::invalid_argument(menu.error().description);
    if (!*menu) {
        tray.menu = nullptr;
        tray.icon->setContextMenu(nullptr);
        return Json(nullptr);
    }
    auto* found = find_resource<MenuResource>(resources, context, **menu);
    if (!found) return ops::unknown_resource(ops::ResourceKind::Menu, **menu);
    tray.menu = found->menu.get();
    tray.icon->setContextMenu(found->menu.get());
    return Json(nullptr);
}

}  // namespace

void add_tray_operations(ops::OperationTable& table, PageResources& owner) {
    PageResources* r = &owner;
    table.add("tray.create", [r](const CallContext& context, const Json& args) -> CallResult {
        auto id = ops::optional_argument<std::string>(args, "id");
        if (!id) return ops::invalid_argument(id.error().description);
        auto tooltip = ops::optional_argument<std::string>(args, "tooltip");
        if (!tooltip) return ops::invalid_argument(tooltip.error().description);
        auto title = ops::optional_argument<std::string>(args, "title");
        if (!title) return ops::invalid_argument(title.error().description);
        auto visible = ops::optional_argument<bool>(args, "visible");
        if (!visible) return ops::invalid_argument(visible.error().description);
        auto left = ops::optional_argument<bool>(args, "show_menu_on_left_click");
        if (!left) return ops::invalid_argument(left.error().description);
        if (*id) {
            for (std::uint64_t other : r->table().ids(context.document)) {
                auto* tray = find_resource<TrayResource>(*r, context, other);
                if (tray && tray->id == **id) return ops::invalid_argument("this page already has a tray icon \"" + **id + "\"");
            }
        }
        auto resource = std::make_unique<TrayResource>();
        TrayResource& tray = *resource;
        // Without an icon of its own it shows the application's.
        tray.icon->setIcon(QApplication::windowIcon());
        if (CallResult icon = set_tray_icon(*r, context, tray, args); !icon.ok()) return icon;
        if (CallResult menu = set_tray_menu(*r, context, tray, args); !menu.ok()) return menu;
        if (*tooltip) tray.icon->setToolTip(to_qstring(**tooltip));
        if (*title) tray.title = **title;
        tray.menu_on_left_click = left->value_or(false);
        auto rid = r->table().add(context.document, context.window, std::move(resource));
        if (!rid) return ops::failed(rid.error().description);
        auto* stored = find_resource<TrayResource>(*r, context, *rid);
        stored->id = id->value_or("tray-" + std::to_string(*rid));
        QObject::connect(stored->icon.get(), &QSystemTrayIcon::activated, stored->icon.get(),
                         [stored, emit = r->host().emit, document = std::string(context.document), rid = *rid](
                             QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger && stored->menu_on_left_click && stored->menu) {
                                 stored->menu->popup(QCursor::pos());
                             }
                             emit(document, "tray",
                                  Json{{"rid", rid}, {"id", stored->id}, {"click", tray_click(reason).toStdString()}});
                         });
        // Where the desktop has no tray, this shows nothing; that is not an error.
        if (visible->value_or(true)) stored->icon->show();
        return Json(*rid);
    });
    table.add("tray.get", [r](const CallContext& context, const Json& args) -> CallResult {
        auto id = ops::text_argument(args, "id");
        if (!id) return ops::invalid_argument(id.error().description);
        for (std::uint64_t rid : r->table().ids(context.document)) {
            auto* tray = find_resource<TrayResource>(*r, context, rid);
            if (tray && tray->id == *id) return Json(rid);
        }
        return Json(nullptr);
    });
    table.add("tray.remove", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = ops::number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        if (!find_resource<TrayResource>(*r, context, *rid)) return ops::unknown_resource(ops::ResourceKind::Tray, *rid);
        (void)r->table().close(context.document, *rid);
        return Json(nullptr);
    });
    table.add("tray.set_icon", on_tray(*r, set_tray_icon));
    table.add("tray.set_menu", on_tray(*r, set_tray_menu));
    table.add("tray.set_icon_as_template", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                          const Json& args) -> CallResult {
                  auto flag = ops::flag_argument(args, "template");
                  if (!flag) return ops::invalid_argument(flag.error().description);
                  tray.icon_as_template = *flag;  // a macOS notion; kept, and used nowhere else
                  return Json(nullptr);
              }));
    table.add("tray.set_show_menu_on_left_click", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                                 const Json& args) -> CallResult {
                  auto flag = ops::flag_argument(args, "show");
                  if (!flag) return ops::invalid_argument(flag.error().description);
                  tray.menu_on_left_click = *flag;
                  return Json(nullptr);
              }));
    table.add("tray.set_temp_dir_path", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                       const Json& args) -> CallResult {
                  auto path = ops::optional_argument<std::string>(args, "path");
                  if (!path) return ops::invalid_argument(path.error().description);
                  if (*path && !ops::path_is_absolute(**path, ops::native_path_style())) {
                      return ops::invalid_argument("the folder must be an absolute path");
                  }
                  // Kept only: Qt's tray hands the icon over the bus and chooses its own
                  // folder where a desktop needs a file; nothing is written here.
                  tray.temp_dir = path->value_or("");
                  return Json(nullptr);
              }));
    table.add("tray.set_title", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                               const Json& args) -> CallResult {
                  auto title = ops::optional_argument<std::string>(args, "title");
                  if (!title) return ops::invalid_argument(title.error().description);
                  tray.title = title->value_or("");  // shown beside the icon on macOS only
                  return Json(nullptr);
              }));
    table.add("tray.set_tooltip", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                 const Json& args) -> CallResult {
                  auto tooltip = ops::optional_argument<std::string>(args, "tooltip");
                  if (!tooltip) return ops::invalid_argument(tooltip.error().description);
                  tray.icon->setToolTip(to_qstring(tooltip->value_or("")));
                  return Json(nullptr);
              }));
    table.add("tray.set_visible", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                 const Json& args) -> CallResult {
                  auto visible = ops::flag_argument(args, "visible");
                  if (!visible) return ops::invalid_argument(visible.error().description);
                  tray.icon->setVisible(*visible);
                  return Json(nullptr);
              }));
}

}  // namespace orvanta::toolkit::qt
