/*
 * Carries out the tray.* operations of a page: it makes, finds, changes and removes icons in the
 * desktop's tray and reports clicks back. An icon is a TrayResource kept in the resource table
 * under the calling document, and later calls reach it by the number the table gave. Creation
 * reads the arguments, builds the icon outside the table and adds it; only then does it set the
 * id, connect the clicks and show the icon, because the default id and the click event need that
 * number. The setters get their tray through on_tray.
 */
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

// Owns the tray icon but only borrows its menu, which belongs to a MenuResource of the page. The
// destructor body runs before the members are destroyed, so the icon is already hidden when they
// go.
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
    // A QPointer turns null by itself when the QMenu is destroyed, so a page may close the menu
    // while the tray still refers to it; the click handler tests it first.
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
    // Breaks out to the shared return below, which also catches a value with no case here, so a
    // click of an unlisted kind is still reported, as "unknown".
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
    // Two levels: the outer result fails on a wrong type, the inner optional is empty when the
    // page named no icon.
    if (!*icon) {
        // The application's own icon, which is not the page's to count.
        (void)give_icon(resources, context, tray, nullptr, [](const QIcon&) {});
        shown->setIcon(QApplication::windowIcon());
        return Json(nullptr);
    }
    auto* image = find_resource<ImageResource>(resources, context, **icon);
    if (!image) return ops::unknown_resource(ops::ResourceKind::Image, **icon);
    // The setter runs inside give_icon, which may refuse; its message then goes back to the page
    // as a failed call.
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
        // The tray's own pointer and the icon's context menu change together: the first serves
        // left clicks, the second is the one Qt shows.
        tray.menu = nullptr;
        tray.icon->setContextMenu(nullptr);
        return Json(nullptr);
    }
    auto* found = find_resource<MenuResource>(resources, context, **menu);
    if (!found) return ops::unknown_resource(ops::ResourceKind::Menu, **menu);
    tray.menu = found->menu.get();
    // setContextMenu does not take ownership, so the MenuResource stays the owner of the QMenu.
    tray.icon->setContextMenu(found->menu.get());
    return Json(nullptr);
}

// The arguments tray.create reads before anything is made: a refused one leaves nothing behind.
struct TrayDescription {
    std::optional<std::string> id;
    std::optional<std::string> tooltip;
    std::optional<std::string> title;
    std::optional<bool> visible;
    std::optional<bool> menu_on_left_click;
};

// Stops at the first argument of the wrong type and hands back its error. Absent ones stay empty,
// so that create_tray can choose the defaults: visible is true, the menu on left click is false.
Result<TrayDescription> read_tray_description(const Json& args) {
    TrayDescription out;
    auto id = ops::optional_argument<std::string>(args, "id");
    if (!id) return id.error();
    auto tooltip = ops::optional_argument<std::string>(args, "tooltip");
    if (!tooltip) return tooltip.error();
    auto title = ops::optional_argument<std::string>(args, "title");
    if (!title) return title.error();
    auto visible = ops::optional_argument<bool>(args, "visible");
    if (!visible) return visible.error();
    auto left = ops::optional_argument<bool>(args, "show_menu_on_left_click");
    if (!left) return left.error();
    return TrayDescription{*id, *tooltip, *title, *visible, *left};
}

// The caller's tray icon named `id`, if it has one.
std::optional<std::uint64_t> tray_named(PageResources& resources, const CallContext& context, const std::string& id) {
    // The ids cover the document's resources of other kinds too; for those find_resource gives
    // null and the loop goes on. Ids are compared exactly, and the first match wins.
    for (std::uint64_t rid : resources.table().ids(context.document)) {
        auto* tray = find_resource<TrayResource>(resources, context, rid);
        if (tray && tray->id == id) return rid;
    }
    return std::nullopt;
}

// A click on the icon is reported to its page, and opens its menu where the page asked so.
void report_clicks(PageResources& resources, const CallContext& context, TrayResource& stored, std::uint64_t rid) {
    TrayResource* tray = &stored;
    // The icon is both sender and context, and the tray owns it, so the connection ends with the
    // tray and the captured pointer is not used after that. The document is copied into a string
    // because the context belongs to the call, while clicks come later.
    QObject::connect(tray->icon.get(), &QSystemTrayIcon::activated, tray->icon.get(),
                     [tray, emit = resources.host().emit, document = std::string(context.document),
                      rid](QSystemTrayIcon::ActivationReason reason) {
                         // Only a plain left click opens the menu here, at the pointer. Whatever
                         // the reason, the event below is still sent.
                         if (reason == QSystemTrayIcon::Trigger && tray->menu_on_left_click && tray->menu) {
                             tray->menu->popup(QCursor::pos());
                         }
                         emit(document, "tray",
                              Json{{"rid", rid}, {"id", tray->id}, {"click", tray_click(reason).toStdString()}});
                     });
}

// ---------------------------------------------------------------- the operations, one each

CallResult create_tray(PageResources& r, const CallContext& context, const Json& args) {
    auto description = read_tray_description(args);
    if (!description) return ops::invalid_argument(description.error().description);
    const TrayDescription& wanted = *description;
    // Refused before anything is made. The check covers the calling document alone, so two pages
    // may each have an icon with the same id.
    if (wanted.id && tray_named(r, context, *wanted.id)) {
        return ops::invalid_argument("this page already has a tray icon \"" + *wanted.id + "\"");
    }
    auto resource = std::make_unique<TrayResource>();
    TrayResource& tray = *resource;
    // Without an icon of its own it shows the application's.
    tray.icon->setIcon(QApplication::windowIcon());
    // Both setters read "icon" and "menu" from the same arguments. If either refuses, the
    // unique_ptr destroys the icon, which has neither a number nor been shown.
    if (CallResult icon = set_tray_icon(r, context, tray, args); !icon.ok()) return icon;
    if (CallResult menu = set_tray_menu(r, context, tray, args); !menu.ok()) return menu;
    if (wanted.tooltip) tray.icon->setToolTip(to_qstring(*wanted.tooltip));
    if (wanted.title) tray.title = *wanted.title;
    tray.menu_on_left_click = wanted.menu_on_left_click.value_or(false);
    auto rid = r.table().add(context.document, context.window, std::move(resource));
    if (!rid) return ops::failed(rid.error().description);
    // The unique_ptr was moved from, so the tray is fetched again by its new number.
    auto* stored = find_resource<TrayResource>(r, context, *rid);
    // Without an id from the page the number makes one: number 12 gives "tray-12".
    stored->id = wanted.id.value_or("tray-" + std::to_string(*rid));
    report_clicks(r, context, *stored, *rid);
    // Where the desktop has no tray, this shows nothing; that is not an error.
    if (wanted.visible.value_or(true)) stored->icon->show();
    return Json(*rid);
}

CallResult get_tray(PageResources& r, const CallContext& context, const Json& args) {
    auto id = ops::text_argument(args, "id");
    if (!id) return ops::invalid_argument(id.error().description);
    const auto rid = tray_named(r, context, *id);
    return rid ? Json(*rid) : Json(nullptr);
}

CallResult remove_tray(PageResources& r, const CallContext& context, const Json& args) {
    auto rid = ops::number_argument(args, "rid");
    if (!rid) return ops::invalid_argument(rid.error().description);
    // The kind is checked first, so the number of an image or a menu is refused here instead of
    // being closed as if it were a tray.
    if (!find_resource<TrayResource>(r, context, *rid)) return ops::unknown_resource(ops::ResourceKind::Tray, *rid);
    (void)r.table().close(context.document, *rid);
    return Json(nullptr);
}

CallResult set_icon_as_template(PageResources&, const CallContext&, TrayResource& tray, const Json& args) {
    auto flag = ops::flag_argument(args, "template");
    if (!flag) return ops::invalid_argument(flag.error().description);
    tray.icon_as_template = *flag;  // a macOS notion; kept, and used nowhere else
    return Json(nullptr);
}

CallResult set_show_menu_on_left_click(PageResources&, const CallContext&, TrayResource& tray, const Json& args) {
    auto flag = ops::flag_argument(args, "show");
    if (!flag) return ops::invalid_argument(flag.error().description);
    tray.menu_on_left_click = *flag;
    return Json(nullptr);
}

CallResult set_temp_dir_path(PageResources&, const CallContext&, TrayResource& tray, const Json& args) {
    auto path = ops::optional_argument<std::string>(args, "path");
    if (!path) return ops::invalid_argument(path.error().description);
    // Only a path that was given is tested. Null or absence passes and clears the stored folder
    // below.
    if (*path && !ops::path_is_absolute(**path, ops::native_path_style())) {
        return ops::invalid_argument("the folder must be an absolute path");
    }
    // Kept only: Qt's tray hands the icon over the bus and chooses its own folder where a
    // desktop needs a file; nothing is written here.
    tray.temp_dir = path->value_or("");
    return Json(nullptr);
}

CallResult set_tray_title(PageResources&, const CallContext&, TrayResource& tray, const Json& args) {
    auto title = ops::optional_argument<std::string>(args, "title");
    if (!title) return ops::invalid_argument(title.error().description);
    tray.title = title->value_or("");  // shown beside the icon on macOS only
    return Json(nullptr);
}

CallResult set_tray_tooltip(PageResources&, const CallContext&, TrayResource& tray, const Json& args) {
    auto tooltip = ops::optional_argument<std::string>(args, "tooltip");
    if (!tooltip) return ops::invalid_argument(tooltip.error().description);
    // An absent or null tooltip clears the one shown, unlike in create_tray, where absence sets
    // nothing.
    tray.icon->setToolTip(to_qstring(tooltip->value_or("")));
    return Json(nullptr);
}

CallResult set_tray_visible(PageResources&, const CallContext&, TrayResource& tray, const Json& args) {
    auto visible = ops::flag_argument(args, "visible");
    if (!visible) return ops::invalid_argument(visible.error().description);
    tray.icon->setVisible(*visible);
    return Json(nullptr);
}

}  // namespace

// Connects the operation names to the functions above. The first three take the page's resources
// as a whole, as they make, search or close; the others work on one existing tray and so go
// through on_tray.
void add_tray_operations(ops::OperationTable& table, PageResources& owner) {
    table.add("tray.create", on_page(owner, create_tray));
    table.add("tray.get", on_page(owner, get_tray));
    table.add("tray.remove", on_page(owner, remove_tray));
    table.add("tray.set_icon", on_tray(owner, set_tray_icon));
    table.add("tray.set_menu", on_tray(owner, set_tray_menu));
    table.add("tray.set_icon_as_template", on_tray(owner, set_icon_as_template));
    table.add("tray.set_show_menu_on_left_click", on_tray(owner, set_show_menu_on_left_click));
    table.add("tray.set_temp_dir_path", on_tray(owner, set_temp_dir_path));
    table.add("tray.set_title", on_tray(owner, set_tray_title));
    table.add("tray.set_tooltip", on_tray(owner, set_tray_tooltip));
    table.add("tray.set_visible", on_tray(owner, set_tray_visible));
}

}  // namespace orvanta::toolkit::qt
