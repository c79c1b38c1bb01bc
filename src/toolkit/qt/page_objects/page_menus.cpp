/*
 * Builds Qt menus out of the calls a page makes, and sends the page an event when one of its own
 * items is chosen. A description is read and checked, turned into a QMenu or QAction, put into the
 * resource table, and then given its number, identifier and handlers. Later calls name that
 * number; small adapters find the object under the caller's document and hand it to the function
 * for the operation. Menus list actions without owning them, so one entry can leave a menu and be
 * added again. Changes to a menu's entries, to an accelerator or to which menu a window or the
 * application shows end by refreshing the menu bars.
 */
#include "toolkit/qt/page_objects/page_menus.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QMessageBox>
#include <QWebEngineView>
#include <algorithm>
#include <set>

#include "menu/menu_commands.h"
#include "toolkit/ops/resource_args.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/page_objects/page_images.h"
#include "toolkit/qt/window/qt_window.h"
#include "toolkit/qt/window/shell_texts.h"

namespace orvanta::toolkit::qt {
namespace {

// The dynamic property that leads from a QAction back to its number in the resource table. Qt
// hands back bare actions when a menu is listed, so describe and remove_entry_at depend on it. It
// is set once the table has given the number.
constexpr char RID_PROPERTY[] = "orvanta_rid";

// A menu entry that opens no submenu. Its weight in the table is that of its icon, through
// IconHolder.
class ItemResource final : public IconHolder {
public:
    ItemResource() : action(std::make_unique<QAction>()) {}
    static constexpr ops::ResourceKind KIND = ops::ResourceKind::MenuItem;
    ops::ResourceKind kind() const override { return KIND; }
    // The sole owner, as the action gets no parent. Qt takes an action out of the menus showing it
    // when the action is destroyed, so dropping the resource leaves no dangling entry behind.
    std::unique_ptr<QAction> action;
    // The page's own identifier, or one generated from the number when the page gave none. Nothing
    // here makes the page's identifiers unique.
    std::string id;
    std::string item_kind;  // "item", "check", "icon", "separator", "predefined"
    // The name from PREDEFINED, empty for a page's own item; that emptiness is what the other
    // functions test. A "separator" is kept as item_kind "predefined" with "separator" here.
    std::string predefined;
    // The text as the page wrote it, so that it can be read back unchanged; empty without an
    // accelerator. Predefined items leave it empty even when they have a standard shortcut.
    std::string accelerator;
};

// A menu description the shell turned down: a number the page holds no such object under, or
// a bound reached, is `failed` (the messages ops::unknown_resource, this file and the
// resource table write for those); anything else wrong with the arguments is
// `invalid-argument`.
ops::CallError description_error(const Error& error) {
    // The kind of error hangs on how the message begins, so rewording one of those messages
    // changes what the page receives. "this page has no menu or menu item numbered 7" becomes
    // `failed`, while "\"x\" is not an accelerator" becomes `invalid-argument`.
    for (std::string_view failure : {"this page has no ", "this page holds ", "this page's resources "}) {
        if (error.description.starts_with(failure)) return ops::failed(error.description);
    }
    return ops::invalid_argument(error.description);
}

// Nothing for an action that was never numbered, which Qt shows by returning an invalid QVariant
// for a property that was not set.
std::optional<std::uint64_t> rid_of(const QAction* action) {
    const QVariant value = action->property(RID_PROPERTY);
    if (!value.isValid()) return std::nullopt;
    return value.toULongLong();
}

// Whether `inner` is `outer` or somewhere below it: putting `outer` into `inner` then would
// make a menu its own submenu, which Qt follows without end.
bool contains_menu(const QMenu* outer, const QMenu* inner, std::set<const QMenu*>& seen) {
    // Covers a menu put straight into itself, and ends the search once `inner` turns up further
    // down.
    if (outer == inner) return true;
    // A submenu can be reached along several routes. One already visited has been searched or is
    // being searched, so false here adds no new answer and keeps the recursion finite.
    if (!seen.insert(outer).second) return false;
    for (const QAction* action : outer->actions()) {
        if (const QMenu* sub = action->menu(); sub && contains_menu(sub, inner, seen)) return true;
    }
    return false;
}

// An entry in the form Qt's menus take. The pointers are borrowed from resources the table owns,
// so use them within the call and do not keep them; `submenu` is null for a plain item.
struct MenuEntryRef {
    QAction* action = nullptr;
    QMenu* submenu = nullptr;
};

// A menu item or a (sub)menu of the caller's, as something a menu can hold.
Result<MenuEntryRef> entry_of(PageResources& resources, const CallContext& context, std::uint64_t id) {
    // Items and menus are numbered by the same table, so each kind is tried in turn. The
    // static_cast relies on find answering with the kind it was asked for.
    if (auto* item = static_cast<ItemResource*>(resources.table().find(context.document, id, ops::ResourceKind::MenuItem))) {
        return MenuEntryRef{item->action.get(), nullptr};
    }
    if (auto* menu = static_cast<MenuResource*>(resources.table().find(context.document, id, ops::ResourceKind::Menu))) {
        // Qt shows a submenu through its menuAction, so that action is what gets inserted, removed
        // and compared.
        return MenuEntryRef{menu->menu->menuAction(), menu->menu.get()};
    }
    // The opening words matter: description_error recognises them and reports `failed`.
    return make_error("this page has no menu or menu item numbered " + std::to_string(id));
}

// What the page is told about one entry. An action without a number, or whose number is not found
// for this document, still gets a description, with an empty id and the kind "item".
Json describe(PageResources& resources, const CallContext& context, QAction* action) {
    const auto rid = rid_of(action);
    Json out = {{"rid", rid ? Json(*rid) : Json(nullptr)}};
    // Looked up without a kind, so the dynamic_casts below decide what it is. They give null for a
    // null resource, which leads to the fallback values.
    ops::Resource* resource = rid ? resources.table().find(context.document, *rid) : nullptr;
    if (auto* menu = dynamic_cast<MenuResource*>(resource)) {
        out["id"] = menu->id;
        out["kind"] = "submenu";
        // In Qt's labels a single ampersand marks a mnemonic and a doubled one stands for itself,
        // so "Save && Close" goes back to the page as "Save & Close".
        out["text"] = menu->menu->title().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString();
        out["enabled"] = menu->menu->isEnabled();
        return out;
    }
    auto* item = dynamic_cast<ItemResource*>(resource);
    out["id"] = item ? item->id : std::string();
    out["kind"] = item ? item->item_kind : std::string("item");
    if (item && !item->predefined.empty()) out["item"] = item->predefined;
    out["text"] = action->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString();
    out["enabled"] = action->isEnabled();
    // Null means the entry has no checked state at all, and false means a check item that is off.
    out["checked"] = action->isCheckable() ? Json(action->isChecked()) : Json(nullptr);
    out["accelerator"] = item && !item->accelerator.empty() ? Json(item->accelerator) : Json(nullptr);
    return out;
}

// Changes the shortcut and the remembered text together. Both conversions come before either is
// touched, so a text that is refused leaves the item with its earlier accelerator.
Status set_accelerator(ItemResource& item, const std::string& text) {
    if (text.empty()) {
        item.action->setShortcut(QKeySequence());
        item.accelerator.clear();
        return {};
    }
    const auto chord = parse_accelerator(text, IS_MACOS);
    const auto sequence = chord ? to_key_sequence(*chord) : std::nullopt;
    if (!sequence) return make_error("\"" + text + "\" is not an accelerator");
    item.action->setShortcut(*sequence);
    item.accelerator = text;
    return {};
}

// A name a page may ask for, and the label the item gets if the page gives no text.
struct Predefined {
    std::string_view name;
    const char* text;
};

// A name listed here is accepted by make_predefined, but its behaviour lives in wire_predefined.
// One added only here would reach the last handler there, match no branch and do nothing when
// chosen.
constexpr Predefined PREDEFINED[] = {
    {"separator", ""},          {"cut", "Cut"},           {"copy", "Copy"},
    {"paste", "Paste"},         {"select_all", "Select All"}, {"undo", "Undo"},
    {"redo", "Redo"},           {"minimize", "Minimize"}, {"maximize", "Zoom"},
    {"fullscreen", "Toggle Full Screen"}, {"close_window", "Close Window"}, {"quit", "Quit"},
    {"about", "About"},         {"hide", "Hide"},         {"hide_others", "Hide Others"},
    {"show_all", "Show All"},   {"services", "Services"},
};

// What a predefined item does, in the window whose page made it.
void wire_predefined(PageResources& resources, ItemResource& item, const std::string& window) {
    // Runs once for an item, after it is stored, since a second run would connect a second
    // handler. The action is also the context object of its connections, so they end when it is
    // destroyed.
    QAction* action = item.action.get();
    const std::string name = item.predefined;
    if (name == "separator") {
        action->setSeparator(true);
        return;
    }
    // On other platforms the entry is hidden, not left out: it stays among the menu's actions and
    // still counts in positions and listings.
    if (name == "hide" || name == "hide_others" || name == "show_all" || name == "services") {
        // Only the macOS application menu has these.
        action->setVisible(IS_MACOS);
        return;
    }
    // The web action an editing item performs and the standard key that goes with it. A name not
    // found here falls through to the cases further down.
    static const std::pair<std::string_view, std::pair<QWebEnginePage::WebAction, QKeySequence::StandardKey>> edits[] = {
        {"cut", {QWebEnginePage::Cut, QKeySequence::Cut}},
        {"copy", {QWebEnginePage::Copy, QKeySequence::Copy}},
        {"paste", {QWebEnginePage::Paste, QKeySequence::Paste}},
        {"select_all", {QWebEnginePage::SelectAll, QKeySequence::SelectAll}},
        {"undo", {QWebEnginePage::Undo, QKeySequence::Undo}},
        {"redo", {QWebEnginePage::Redo, QKeySequence::Redo}},
    };
    const ResourceHost& host = resources.host();
    for (const auto& [edit, what] : edits) {
        if (edit != name) continue;
        // A standard key can stand for several key combinations on a platform, and setShortcuts
        // takes them all.
        action->setShortcuts(what.second);
        // The handler keeps the window's name and looks it up when the item is chosen. The window
        // may have closed by then, and a stored pointer would dangle.
        QObject::connect(action, &QAction::triggered, action, [find = host.find_window, window, web = what.first] {
            if (QtWindow* target = find(window); target && target->page()) target->page()->triggerAction(web);
        });
        return;
    }
    if (name == "quit") {
        action->setShortcuts(QKeySequence::Quit);
        // Asks the windows to close instead of ending the process, so each gets its close event
        // and can still refuse.
        QObject::connect(action, &QAction::triggered, action, [] { QApplication::closeAllWindows(); });
        return;
    }
    if (name == "about") {
        const QString product = QString::fromStdString(host.product_name);
        QObject::connect(action, &QAction::triggered, action, [find = host.find_window, window, product] {
            QtWindow* target = find(window);
            // If the window is gone the box still opens, just without a parent.
            QMessageBox::about(target ? target->widget() : nullptr, texts::about_title(product),
                               QStringLiteral("%1 %2").arg(product, QApplication::applicationVersion()));
        });
        return;
    }
    // close_window, minimize, maximize and fullscreen share this handler, which picks the branch
    // by name when triggered. Without a window there is nothing to act on, and it returns.
    QObject::connect(action, &QAction::triggered, action, [find = host.find_window, window, name] {
        QtWindow* target = find(window);
        QMainWindow* widget = target ? target->widget() : nullptr;
        if (!widget) return;
        if (name == "close_window") {
            widget->close();
        } else if (name == "minimize") {
            widget->showMinimized();
        } else if (name == "maximize") {
            // Acts as a toggle: choosing it on a maximized window brings back the normal size. The
            // full screen entry below works the same way.
            widget->isMaximized() ? widget->showNormal() : widget->showMaximized();
        } else if (name == "fullscreen") {
            widget->isFullScreen() ? widget->showNormal() : widget->showFullScreen();
        }
    });
    if (name == "close_window") action->setShortcuts(QKeySequence::Close);
}

// The number 12 gives "page-item-12". Menus and items both use this, and numbers come from one
// table, so two generated identifiers do not clash within it.
std::string generated_item_id(std::uint64_t rid) { return "page-item-" + std::to_string(rid); }

// What every menu entry's description may say.
struct EntryDescription {
    // "menu" when the page names no kind. Whether the kind exists is checked later, in
    // create_item_entry.
    std::string kind;
    std::optional<std::string> id;
    // Absent is not the same as empty: without a text a predefined item takes its standard label,
    // while an empty one replaces it.
    std::optional<std::string> text;
    std::optional<bool> enabled;
};

// Reads the arguments that menus and items share, and stops at the first that is wrong. Nothing
// has been created at this point, so there is nothing to undo.
Result<EntryDescription> read_entry_description(const Json& args) {
    auto kind = ops::optional_argument<std::string>(args, "kind");
    if (!kind) return kind.error();
    auto id = ops::optional_argument<std::string>(args, "id");
    if (!id) return id.error();
    // Page items never carry one of the shell's own menu identifiers: what they report goes
    // to the page alone, but nothing can mistake one for the shell's.
    if (*id && find_menu_command(**id)) return make_error("\"" + **id + "\" is an identifier of the shell's own menu");
    auto text = ops::optional_argument<std::string>(args, "text");
    if (!text) return text.error();
    auto enabled = ops::optional_argument<bool>(args, "enabled");
    if (!enabled) return enabled.error();
    return EntryDescription{kind->value_or("menu"), *id, *text, *enabled};
}

// A menu's entries named by "items", put into it before it is kept, so that a refused one
// leaves nothing behind.
Status fill_menu(PageResources& resources, const CallContext& context, const Json& args, QMenu& menu) {
    // Without "items" the menu simply starts empty.
    if (!args.contains("items")) return {};
    if (!args["items"].is_array()) return make_error("the argument \"items\" must be an array of resource numbers");
    for (const Json& element : args["items"]) {
        // Turns down strings, fractions and negative numbers before get, which would otherwise
        // convert or throw.
        if (!element.is_number_unsigned()) return make_error("\"items\" must hold resource numbers");
        // No search for a cycle is needed, unlike in entries_argument: this menu has no number
        // yet, so no entry can already contain it.
        auto entry = entry_of(resources, context, element.get<std::uint64_t>());
        if (!entry) return entry.error();
        // The menu does not take ownership. Adding an action it already lists moves that action to
        // the end, so the numbers 4, 5, 4 give the order 5, 4.
        menu.addAction(entry->action);
    }
    return {};
}

// Builds the whole menu before offering it to the table. If a step fails, the unfinished menu is
// destroyed on return, while the entries put into it stay with the table.
Result<std::uint64_t> create_menu_entry(PageResources& resources, const CallContext& context, const Json& args,
                                        const EntryDescription& wanted) {
    auto resource = std::make_unique<MenuResource>(wanted.kind == "submenu");
    // Taken before the resource is moved into the table. The QMenu itself does not move, so the
    // pointer stays good afterwards.
    QMenu* menu = resource->menu.get();
    if (wanted.text) menu->setTitle(menu_text(*wanted.text));
    if (wanted.enabled) menu->setEnabled(*wanted.enabled);
    if (wanted.id) resource->id = *wanted.id;
    if (Status filled = fill_menu(resources, context, args, *menu); !filled) return filled.error();
    auto rid = resources.table().add(context.document, context.window, std::move(resource));
    if (!rid) return rid;
    // Fetched again because `resource` is empty after the move. The generated identifier has to
    // wait until now, as it is made from the number add returned.
    auto* stored = static_cast<MenuResource*>(resources.table().find(context.document, *rid));
    if (stored->id.empty()) stored->id = generated_item_id(*rid);
    menu->menuAction()->setProperty(RID_PROPERTY, QVariant::fromValue<qulonglong>(*rid));
    return rid;
}

// A predefined item (or a separator) named by "item", labelled as the toolkit labels it
// unless the page gave a text.
Status make_predefined(PageResources& resources, const Json& args, const EntryDescription& wanted, ItemResource& item) {
    auto which = ops::optional_argument<std::string>(args, "item");
    if (!which) return which.error();
    // The kind "separator" decides by itself, whatever "item" says. The kind "predefined" without
    // an "item" matches no name in the table and is refused.
    const std::string name = wanted.kind == "separator" ? "separator" : which->value_or("");
    const auto* found = std::find_if(std::begin(PREDEFINED), std::end(PREDEFINED),
                                     [&](const Predefined& p) { return p.name == name; });
    if (found == std::end(PREDEFINED)) return make_error("\"" + name + "\" is not a predefined item");
    // Marks the item as predefined for wire_item and the accelerator operations. The kind is
    // overwritten too, so an item asked for as "separator" is listed as "predefined" with the item
    // "separator".
    item.predefined = name;
    item.item_kind = "predefined";
    // Menu labels read the same in every language, the predefined ones too.
    QString label = QString::fromLatin1(found->text);
    // With a product called Notes, "quit" reads "Quit Notes" and "about" reads "About Notes".
    if (name == "about" || name == "quit") label += QLatin1Char(' ') + QString::fromStdString(resources.host().product_name);
    item.action->setText(wanted.text ? menu_text(*wanted.text) : label);
    return {};
}

// Gives a "check" item its state, off unless the page says otherwise. Qt then flips the state by
// itself when the item is chosen.
Status make_checkable(const Json& args, ItemResource& item) {
    auto checked = ops::optional_argument<bool>(args, "checked");
    if (!checked) return checked.error();
    item.action->setCheckable(true);
    item.action->setChecked(checked->value_or(false));
    return {};
}

// A page's own item's accelerator and icon; predefined items take neither.
Status dress_own_item(PageResources& resources, const CallContext& context, const Json& args, ItemResource& item) {
    auto accelerator = ops::optional_argument<std::string>(args, "accelerator");
    if (!accelerator) return accelerator.error();
    if (*accelerator) {
        // An empty accelerator text is accepted and means none.
        if (Status set = set_accelerator(item, **accelerator); !set) return set.error();
    }
    auto icon = ops::optional_argument<std::uint64_t>(args, "icon");
    if (!icon) return icon.error();
    if (!*icon) return {};
    auto* image = static_cast<ImageResource*>(resources.table().find(context.document, **icon, ops::ResourceKind::Image));
    // Only the message travels on in this error type. Its opening words let description_error turn
    // it back into `failed`.
    if (!image) return make_error(ops::unknown_resource(ops::ResourceKind::Image, **icon).message);
    QAction* action = item.action.get();
    // The item is not in the table yet, so the room asked for covers the whole icon. Its weight
    // reports those bytes from then on. The lambda can hold the bare action because give_icon
    // calls it before returning.
    return give_icon(resources, context, item, &image->image, [action](const QIcon& made) { action->setIcon(made); });
}

// What choosing a kept item does: a predefined one acts in its window, a page's own one (by
// click, keyboard or accelerator) is reported to its page.
void wire_item(PageResources& resources, const CallContext& context, ItemResource& item, std::uint64_t rid) {
    // Needs the item's final identifier, so it must run after the generated one has been filled
    // in.
    if (!item.predefined.empty()) {
        wire_predefined(resources, item, std::string(context.window));
        return;
    }
    // Document, number and identifier are copied into the handler, which outlives this call and
    // its context. Choosing item 12 without an identifier of its own sends "menu" with rid 12 and
    // id "page-item-12" to the document that made it.
    QObject::connect(item.action.get(), &QAction::triggered, item.action.get(),
                     [emit = resources.host().emit, document = std::string(context.document), rid,
                      item_id = item.id] { emit(document, "menu", Json{{"rid", rid}, {"id", item_id}}); });
}

// Makes every kind of entry except menus and submenus, which create_entry sends elsewhere. As with
// menus, all checks on the arguments come before the item is stored.
Result<std::uint64_t> create_item_entry(PageResources& resources, const CallContext& context, const Json& args,
                                        const EntryDescription& wanted) {
    static const std::set<std::string_view> item_kinds = {"item", "check", "icon", "predefined", "separator"};
    if (!item_kinds.contains(wanted.kind)) return make_error("\"" + wanted.kind + "\" is not a kind of menu entry");
    auto resource = std::make_unique<ItemResource>();
    ItemResource& item = *resource;
    QAction* action = item.action.get();
    // Set before make_predefined, which replaces it for predefined items and separators.
    item.item_kind = wanted.kind;
    const bool predefined = wanted.kind == "predefined" || wanted.kind == "separator";
    if (predefined) {
        if (Status made = make_predefined(resources, args, wanted, item); !made) return made.error();
    } else if (wanted.text) {
        action->setText(menu_text(*wanted.text));
    }
    if (wanted.enabled) action->setEnabled(*wanted.enabled);
    if (wanted.kind == "check") {
        if (Status made = make_checkable(args, item); !made) return made.error();
    }
    // "item", "check" and "icon" are all dressed the same way, so each may have an icon and an
    // accelerator. For predefined items both arguments are ignored, not refused.
    if (!predefined) {
        if (Status dressed = dress_own_item(resources, context, args, item); !dressed) return dressed.error();
    }
    if (wanted.id) item.id = *wanted.id;
    auto rid = resources.table().add(context.document, context.window, std::move(resource));
    if (!rid) return rid;
    auto* stored = static_cast<ItemResource*>(resources.table().find(context.document, *rid));
    if (stored->id.empty()) stored->id = generated_item_id(*rid);
    action->setProperty(RID_PROPERTY, QVariant::fromValue<qulonglong>(*rid));
    // Connected last, so a refused item never has a handler and the handler sees the final
    // identifier.
    wire_item(resources, context, *stored, *rid);
    return rid;
}

// Creates one menu, submenu or item from a description; the number it was given.
Result<std::uint64_t> create_entry(PageResources& resources, const CallContext& context, const Json& args) {
    auto wanted = read_entry_description(args);
    if (!wanted) return wanted.error();
    // A description without a kind ends up here too, as its kind was read as "menu".
    if (wanted->kind == "menu" || wanted->kind == "submenu") return create_menu_entry(resources, context, args, *wanted);
    return create_item_entry(resources, context, args, *wanted);
}

using MenuBody = std::function<CallResult(PageResources&, const CallContext&, QMenu& menu, MenuResource&, const Json&)>;

// Adapts a function that works on a QMenu to the operation table. The body receives references, so
// it runs only once the menu has been found.
ops::Operation on_menu(PageResources& resources, MenuBody body) {
    return on_resource<MenuResource>(resources, [body = std::move(body)](PageResources& owner, const CallContext& context,
                                                                         MenuResource& menu, const Json& args) {
        return body(owner, context, *menu.menu, menu, args);
    });
}

// The entries named by "items" (or one by "item"), for the menu `into`.
Result<std::vector<QAction*>> entries_argument(PageResources& resources, const CallContext& context, const Json& args,
                                               QMenu& into) {
    // An array in "items" wins over "item". All numbers are read and resolved before the caller
    // touches the menu, so one bad entry leaves it as it was.
    std::vector<std::uint64_t> ids;
    if (args.contains("items") && args["items"].is_array()) {
        for (const Json& element : args["items"]) {
            if (!element.is_number_unsigned()) return make_error("\"items\" must hold resource numbers");
            ids.push_back(element.get<std::uint64_t>());
        }
    } else if (args.contains("item") && args["item"].is_number_unsigned()) {
        ids.push_back(args["item"].get<std::uint64_t>());
    } else {
        return make_error("the argument \"items\" must be an array of resource numbers");
    }
    std::vector<QAction*> actions;
    for (std::uint64_t id : ids) {
        auto entry = entry_of(resources, context, id);
        if (!entry) return entry.error();
        std::set<const QMenu*> seen;
        // If menu 3 is already inside menu 5, adding 5 to 3 is refused: the search starts at 5 and
        // meets 3. Plain items have no submenu and skip the test.
        if (entry->submenu && contains_menu(entry->submenu, &into, seen)) return make_error("a menu cannot hold itself");
        actions.push_back(entry->action);
    }
    return actions;
}

// An item operation on a menu item or a (sub)menu.
using EntryBody = std::function<CallResult(QAction& action, ItemResource* item, MenuResource* menu, const Json& args)>;

// Adapts a function that works on either kind of entry. The body gets the action and exactly one
// of `item` and `menu`, the other being null. The operation keeps a reference to `resources`,
// which must therefore outlive the table.
ops::Operation on_entry(PageResources& resources, EntryBody body, bool refresh = false) {
    return [&resources, body = std::move(body), refresh](const CallContext& context, const Json& args) -> CallResult {
        auto rid = ops::number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* item = find_resource<ItemResource>(resources, context, *rid);
        auto* menu = item ? nullptr : find_resource<MenuResource>(resources, context, *rid);
        if (!item && !menu) return ops::failed("this page has no menu or menu item numbered " + std::to_string(*rid));
        QAction& action = item ? *item->action : *menu->menu->menuAction();
        CallResult result = body(action, item, menu, args);
        // A refused call has changed nothing the menu bars show, so they are left alone.
        if (refresh && result.ok()) resources.refresh_menu_bars();
        return result;
    };
}

// ---------------------------------------------------------------- the operations, one each

CallResult create_menu(PageResources& r, const CallContext& context, const Json& args) {
    auto rid = create_entry(r, context, args);
    // The arguments came from the page, so the error has to tell a wrong argument from a missing
    // object or a bound reached.
    if (!rid) return description_error(rid.error());
    return Json(*rid);
}

// The menu bar a macOS application starts with: the application's menu, Edit and Window.
CallResult create_default_menu(PageResources& r, const CallContext& context, const Json&) {
    // Goes through create_entry like a page's own calls, so each entry gets a number and the page
    // can change or remove it later. "separator" works as a name here because PREDEFINED lists it.
    const auto submenu = [&](const std::string& title, std::initializer_list<const char*> names) -> Result<std::uint64_t> {
        Json items = Json::array();
        for (const char* name : names) {
            auto made = create_entry(r, context, Json{{"kind", "predefined"}, {"item", name}});
            if (!made) return made;
            items.push_back(*made);
        }
        return create_entry(r, context, Json{{"kind", "submenu"}, {"text", title}, {"items", items}});
    };
    const Result<std::uint64_t> menus[] = {
        submenu(r.host().product_name,
                {"about", "separator", "services", "separator", "hide", "hide_others", "show_all", "separator", "quit"}),
        submenu("Edit", {"undo", "redo", "separator", "cut", "copy", "paste", "select_all"}),
        submenu("Window", {"minimize", "maximize", "separator", "close_window"}),
    };
    Json items = Json::array();
    for (const auto& made : menus) {
        // Always `failed`, never `invalid-argument`: the descriptions were written here, so the
        // page's arguments cannot be at fault.
        if (!made) return ops::failed(made.error().description);
        items.push_back(*made);
    }
    // The menu is created but not shown anywhere; the page makes it a menu bar with a separate
    // call.
    auto rid = create_entry(r, context, Json{{"kind", "menu"}, {"items", items}});
    if (!rid) return ops::failed(rid.error().description);
    return Json(*rid);
}

// Where menu.append, menu.prepend and menu.insert put the entries.
using Position = Result<int> (*)(QMenu& menu, const Json& args);

// One past the last entry. place_entries finds no action there and passes null to insertAction,
// which appends.
Result<int> end_of(QMenu& menu, const Json&) { return static_cast<int>(menu.actions().size()); }

Result<int> start_of(QMenu&, const Json&) { return 0; }

Result<int> position_argument(QMenu& menu, const Json& args) {
    if (!args.contains("position") || !args["position"].is_number_unsigned()) {
        return make_error("the argument \"position\" must be a whole number from 0");
    }
    const auto position = args["position"].get<std::uint64_t>();
    // The end itself is allowed: with 3 entries, 0 to 3 pass and 4 is refused. Comparing in 64
    // bits before the cast keeps a huge number from wrapping into a valid position.
    if (position > static_cast<std::uint64_t>(menu.actions().size())) {
        return make_error("the position is past the menu's end");
    }
    return static_cast<int>(position);
}

ops::Operation place_entries(PageResources& r, Position position) {
    return on_menu(r, [position](PageResources& resources, const CallContext& context, QMenu& menu, MenuResource&,
                                 const Json& args) -> CallResult {
        // Entries and position are both settled before the first insertion, so a refused call
        // leaves the menu unchanged.
        auto actions = entries_argument(resources, context, args, menu);
        if (!actions) return description_error(actions.error());
        auto at = position(menu, args);
        if (!at) return ops::invalid_argument(at.error().description);
        const QList<QAction*> current = menu.actions();
        // Every entry goes in front of this same neighbour, which keeps their order: X and Y put
        // at 1 into A, B give A, X, Y, B. The position counts the entries as they stood before the
        // call.
        QAction* before = *at < current.size() ? current[*at] : nullptr;
        for (QAction* action : *actions) {
            // Qt takes out an action it already lists before inserting it again. Inserting the
            // neighbour before itself would lose the reference point and send it to the end, so it
            // stays where it is.
            if (action == before) continue;
            menu.insertAction(before, action);
        }
        resources.refresh_menu_bars();
        return Json(nullptr);
    });
}

// Takes the entry out of this menu only. The resource stays in the table under its number and can
// be added again.
CallResult remove_entry(PageResources& resources, const CallContext& context, QMenu& menu, MenuResource&,
                        const Json& args) {
    auto item = ops::number_argument(args, "item");
    if (!item) return ops::invalid_argument(item.error().description);
    auto entry = entry_of(resources, context, *item);
    if (!entry) return ops::failed(entry.error().description);
    // The entry exists but sits in another menu, or in none. Entries of submenus are not searched.
    if (!menu.actions().contains(entry->action)) return ops::failed("the item is not in that menu");
    menu.removeAction(entry->action);
    resources.refresh_menu_bars();
    return Json(nullptr);
}

CallResult remove_entry_at(PageResources& resources, const CallContext&, QMenu& menu, MenuResource&,
                           const Json& args) {
    if (!args.contains("position") || !args["position"].is_number_unsigned()) {
        return ops::invalid_argument("the argument \"position\" must be a whole number from 0");
    }
    const auto position = args["position"].get<std::uint64_t>();
    const QList<QAction*> current = menu.actions();
    // A position past the end is answered with null, not an error, and nothing is refreshed. With
    // 3 entries, 0 to 2 remove something; inserting also accepts 3.
    if (position >= static_cast<std::uint64_t>(current.size())) return Json(nullptr);
    QAction* action = current[static_cast<qsizetype>(position)];
    const auto rid = rid_of(action);
    menu.removeAction(action);
    resources.refresh_menu_bars();
    // The number lets the page go on using the entry it took out.
    return rid ? Json(*rid) : Json(nullptr);
}

// Lists the menu's direct entries in order. A submenu appears as one entry, and its number can be
// used to list what it holds.
CallResult list_entries(PageResources& resources, const CallContext& context, QMenu& menu, MenuResource&,
                        const Json&) {
    Json items = Json::array();
    for (QAction* action : menu.actions()) items.push_back(describe(resources, context, action));
    return items;
}

// Searches the direct entries only, and the comparison is exact. If several share an identifier
// the first in menu order is returned, and null if none has it.
CallResult find_entry(PageResources& resources, const CallContext& context, QMenu& menu, MenuResource&,
                      const Json& args) {
    auto id = ops::text_argument(args, "id");
    if (!id) return ops::invalid_argument(id.error().description);
    for (QAction* action : menu.actions()) {
        Json described = describe(resources, context, action);
        if (described.value("id", std::string()) == *id) return described;
    }
    return Json(nullptr);
}

CallResult popup_menu(PageResources& resources, const CallContext& context, QMenu& menu, MenuResource&,
                      const Json& args) {
    QtWindow* window = resources.host().find_window(context.window);
    if (!window || !window->widget()) return ops::failed("the window is gone");
    QPoint at = QCursor::pos();
    if (args.contains("x") || args.contains("y")) {
        // One coordinate without the other is refused, not filled in from the cursor.
        if (!args.contains("x") || !args.contains("y") || !args["x"].is_number() || !args["y"].is_number()) {
            return ops::invalid_argument("the arguments \"x\" and \"y\" must be numbers");
        }
        // The page's coordinates count from the top left of its web view, which need not be that
        // of the window. The window serves as the origin if there is no view.
        QWidget* origin = window->view() ? static_cast<QWidget*>(window->view()) : window->widget();
        // Converting a double outside int's range is undefined in C++, so the value is bounded
        // first: 3e9 becomes 1e6.
        const double x = std::clamp(args["x"].get<double>(), -1e6, 1e6);
        const double y = std::clamp(args["y"].get<double>(), -1e6, 1e6);
        at = origin->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y)));
    }
    if (menu.isEmpty()) return ops::failed("the menu is empty");
    // popup returns at once and does not wait for a choice, so null says only that the menu was
    // opened. A chosen item is reported later through its own handler.
    menu.popup(at);
    return Json(nullptr);
}

CallResult set_as_app_menu(PageResources& resources, const CallContext& context, QMenu&, MenuResource&,
                           const Json& args) {
    // Keeps the document and the number, not a pointer, so the menu has to be looked up again when
    // it is used. There is one such slot, and a later call from any page replaces it.
    resources.app_menu = std::make_pair(std::string(context.document), args["rid"].get<std::uint64_t>());
    resources.refresh_menu_bars();
    return Json(nullptr);
}

// The caller's own window only: a page dresses its own window.
CallResult set_as_window_menu(PageResources& resources, const CallContext& context, QMenu&, MenuResource&,
                              const Json& args) {
    // Keyed by the caller's window, so calling again replaces that window's menu and leaves other
    // windows alone.
    resources.window_menus[std::string(context.window)] =
        std::make_pair(std::string(context.document), args["rid"].get<std::uint64_t>());
    resources.refresh_menu_bars();
    return Json(nullptr);
}

// The macOS menu bar's Window and Help designations: Qt gives them no public hook here, and
// no other platform has them.
CallResult keep_designation(PageResources&, const CallContext&, QMenu&, MenuResource&, const Json&) {
    // Succeeds without doing anything, so a page can make the same call on every platform. The
    // menu must still exist, as on_menu finds it first.
    return Json(nullptr);
}

CallResult entry_text(QAction& action, ItemResource*, MenuResource* menu, const Json&) {
    // A submenu's label is its title. The copy on the next line is needed because replace changes
    // the string it is called on.
    const QString text = menu ? menu->menu->title() : action.text();
    return Json(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString());
}

CallResult set_entry_text(QAction& action, ItemResource*, MenuResource* menu, const Json& args) {
    auto text = ops::text_argument(args, "text");
    if (!text) return ops::invalid_argument(text.error().description);
    if (menu) {
        menu->menu->setTitle(menu_text(*text));
    } else {
        action.setText(menu_text(*text));
    }
    return Json(nullptr);
}

CallResult entry_enabled(QAction& action, ItemResource*, MenuResource*, const Json&) {
    return Json(action.isEnabled());
}

CallResult set_entry_enabled(QAction& action, ItemResource*, MenuResource* menu, const Json& args) {
    auto enabled = ops::flag_argument(args, "enabled");
    if (!enabled) return ops::invalid_argument(enabled.error().description);
    // describe reads the QMenu's state and entry_enabled the action's, so both are set and the two
    // answers agree.
    if (menu) menu->menu->setEnabled(*enabled);
    action.setEnabled(*enabled);
    return Json(nullptr);
}

// False for entries that cannot be checked, where describe answers null.
CallResult entry_checked(QAction& action, ItemResource*, MenuResource*, const Json&) {
    return Json(action.isCheckable() && action.isChecked());
}

CallResult set_entry_checked(QAction& action, ItemResource* item, MenuResource*, const Json& args) {
    auto checked = ops::flag_argument(args, "checked");
    if (!checked) return ops::invalid_argument(checked.error().description);
    // Submenus arrive with a null `item` and are refused here as well.
    if (!item || item->item_kind != "check") return ops::failed("only a check item has a checked state");
    // Setting the state in code makes Qt emit toggled, not triggered, so the page gets no "menu"
    // event for its own call.
    action.setChecked(*checked);
    return Json(nullptr);
}

CallResult entry_accelerator(QAction&, ItemResource* item, MenuResource*, const Json&) {
    return item && !item->accelerator.empty() ? Json(item->accelerator) : Json(nullptr);
}

CallResult set_entry_accelerator(QAction&, ItemResource* item, MenuResource*, const Json& args) {
    auto accelerator = ops::optional_argument<std::string>(args, "accelerator");
    if (!accelerator) return ops::invalid_argument(accelerator.error().description);
    // The shortcuts of predefined items were set in wire_predefined and stay as they are.
    if (!item || !item->predefined.empty()) return ops::failed("only a page's own item takes an accelerator");
    // Leaving the argument out clears the accelerator, just as an empty text does.
    if (Status set = set_accelerator(*item, accelerator->value_or("")); !set) {
        return ops::invalid_argument(set.error().description);
    }
    return Json(nullptr);
}

// Stands apart from the on_entry operations because give_icon needs the resources and the context,
// which an EntryBody is not given.
CallResult set_entry_icon(PageResources& r, const CallContext& context, const Json& args) {
    auto rid = ops::number_argument(args, "rid");
    if (!rid) return ops::invalid_argument(rid.error().description);
    auto icon = ops::optional_argument<std::uint64_t>(args, "icon");
    if (!icon) return ops::invalid_argument(icon.error().description);
    auto entry = entry_of(r, context, *rid);
    if (!entry) return ops::failed(entry.error().description);
    // Stays null when the page names no image, and give_icon then removes the icon and sets its
    // bytes to 0.
    const QImage* pixels = nullptr;
    if (*icon) {
        auto* image = find_resource<ImageResource>(r, context, **icon);
        if (!image) return ops::unknown_resource(ops::ResourceKind::Image, **icon);
        pixels = &image->image;
    }
    QAction* action = entry->action;
    const auto apply = [action](const QIcon& made) { action->setIcon(made); };
    // entry_of gave the action to draw on. The resource is needed too, as it records how many
    // bytes its icon holds, and give_icon asks for room only for the increase.
    ops::Resource* holder = r.table().find(context.document, *rid);
    // Starts as an error, so a holder of neither type is reported instead of passing as a success.
    // At most one of the casts below succeeds.
    Status given = make_error("this page has no menu or menu item numbered " + std::to_string(*rid));
    if (auto* item = dynamic_cast<ItemResource*>(holder)) given = give_icon(r, context, *item, pixels, apply);
    if (auto* menu = dynamic_cast<MenuResource*>(holder)) given = give_icon(r, context, *menu, pixels, apply);
    if (!given) return ops::failed(given.error().description);
    return Json(nullptr);
}

}  // namespace

// Binds the operation names pages use to the functions above. The adapter chosen decides what is
// looked up first: on_menu needs a menu, on_entry takes items and menus alike, and on_page leaves
// the lookup to the function.
void add_menu_operations(ops::OperationTable& table, PageResources& owner) {
    table.add("menu.create", on_page(owner, create_menu));
    table.add("menu.create_default", on_page(owner, create_default_menu));
    table.add("menu.append", place_entries(owner, end_of));
    table.add("menu.prepend", place_entries(owner, start_of));
    table.add("menu.insert", place_entries(owner, position_argument));
    table.add("menu.remove", on_menu(owner, remove_entry));
    table.add("menu.remove_at", on_menu(owner, remove_entry_at));
    table.add("menu.items", on_menu(owner, list_entries));
    table.add("menu.get", on_menu(owner, find_entry));
    table.add("menu.popup", on_menu(owner, popup_menu));
    table.add("menu.set_as_app_menu", on_menu(owner, set_as_app_menu));
    table.add("menu.set_as_window_menu", on_menu(owner, set_as_window_menu));
    table.add("menu.set_as_windows_menu", on_menu(owner, keep_designation));
    table.add("menu.set_as_help_menu", on_menu(owner, keep_designation));
    table.add("menu.text", on_entry(owner, entry_text));
    table.add("menu.set_text", on_entry(owner, set_entry_text));
    table.add("menu.is_enabled", on_entry(owner, entry_enabled));
    table.add("menu.set_enabled", on_entry(owner, set_entry_enabled));
    table.add("menu.is_checked", on_entry(owner, entry_checked));
    table.add("menu.set_checked", on_entry(owner, set_entry_checked));
    table.add("menu.accelerator", on_entry(owner, entry_accelerator));
    table.add("menu.set_accelerator", on_entry(owner, set_entry_accelerator, /*refresh=*/true));
    table.add("menu.set_icon", on_page(owner, set_entry_icon));
}

}  // namespace orvanta::toolkit::qt
