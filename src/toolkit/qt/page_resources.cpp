/*
 * Keeps the images, menus, menu items and tray icons that pages make, runs the operations on them,
 * and answers path questions. An operation checks its JSON arguments, looks up numbers in the
 * resource table under the calling document, and returns JSON or a CallError. New objects are
 * built outside the table and added once complete enough to keep; the table's number is then the
 * page's handle. Icons count their pixels through give_icon, and clicks return through the host's
 * emit. The menu bar choices are stored as document and number, which refresh_menu_bars resolves
 * anew on each run.
 */
#include "toolkit/qt/page_resources.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWebEngineView>
#include <memory>
#include <set>
#include <variant>

#include "menu/menu_commands.h"
#include "platform/platform.h"
#include "toolkit/ops/image_args.h"
#include "toolkit/ops/paths.h"
#include "toolkit/qt/menu_support.h"
#include "toolkit/qt/qt_window.h"

namespace orvanta::toolkit::qt {
namespace {

using ops::CallContext;
using ops::CallError;
using ops::CallResult;
using ops::Json;
using ops::ResourceKind;

// The dynamic property that ties a QAction back to its resource number. create_entry sets it and
// rid_of reads it, so both must use this one name.
constexpr char RID_PROPERTY[] = "orvanta_rid";

// Errors of the kind `failed` mean the arguments were well formed but the request could not be
// met; malformed ones use ops::invalid_argument instead.
CallError failed(std::string message) { return {std::string(ops::FAILED), std::move(message)}; }

// ---------------------------------------------------------------- resources

class ImageResource final : public ops::Resource {
public:
    // The pixels are expected as RGBA8888, four bytes each, which both to_qimage and decode_image
    // deliver; image.rgba reads them back on that assumption.
    explicit ImageResource(QImage pixels) : image(std::move(pixels)) {}
    ResourceKind kind() const override { return ResourceKind::Image; }
    // The size of the decoded pixels, not of the encoded file: an image of 100 by 50 weighs 100 *
    // 50 * 4 = 20000 bytes.
    std::size_t weight() const override { return static_cast<std::size_t>(image.sizeInBytes()); }
    QImage image;
};

// Menus, items and tray icons hold a copy of their icon's pixels, which counts toward their
// document's bound like an image's own.
class MenuResource final : public ops::Resource {
public:
    explicit MenuResource(bool is_submenu) : menu(std::make_unique<QMenu>()), submenu(is_submenu) {}
    ResourceKind kind() const override { return ResourceKind::Menu; }
    std::size_t weight() const override { return icon_bytes; }
    std::size_t icon_bytes = 0;
    // Owned here and never by a parent widget, so trays and other menus that show it hold borrowed
    // pointers.
    std::unique_ptr<QMenu> menu;
    bool submenu;
    std::string id;
};

// One entry of a menu. The QAction has no parent and belongs to this object, so taking it out of a
// menu does not destroy it, and the page can put it into another.
class ItemResource final : public ops::Resource {
public:
    ItemResource() : action(std::make_unique<QAction>()) {}
    ResourceKind kind() const override { return ResourceKind::MenuItem; }
    std::size_t weight() const override { return icon_bytes; }
    std::size_t icon_bytes = 0;
    std::unique_ptr<QAction> action;
    std::string id;
    std::string item_kind;  // "item", "check", "icon", "separator", "predefined"
    // The name from PREDEFINED, or empty for an item of the page's own. It decides whether a click
    // does something in the window or is reported to the page.
    std::string predefined;
    // The text as the page gave it, kept beside the action's shortcut so that the page reads back
    // its own spelling.
    std::string accelerator;
};

// Owns the tray icon and borrows the menu. Its icon_bytes stays 0 while it shows the application's
// icon, since only pixels taken from a page's image are counted.
class TrayResource final : public ops::Resource {
public:
    TrayResource() : icon(std::make_unique<QSystemTrayIcon>()) {}
    ~TrayResource() override {
        // Off the bus first, while the menu it may show still exists.
        if (icon) icon->hide();
    }
    ResourceKind kind() const override { return ResourceKind::Tray; }
    std::size_t weight() const override { return icon_bytes; }
    std::size_t icon_bytes = 0;
    std::unique_ptr<QSystemTrayIcon> icon;
    std::string id;
    // Becomes null by itself when the page closes the menu, so the click handler can test it
    // before opening.
    QPointer<QMenu> menu;
    bool menu_on_left_click = false;
    bool icon_as_template = false;
    std::string title;
    std::string temp_dir;
};

// ---------------------------------------------------------------- arguments

Result<std::uint64_t> number_argument(const Json& args, const char* name) {
    // Presence is tested before the member is read, because reading a missing key of a const
    // object is not allowed. Negative numbers and fractions such as 5.0 are refused too, since
    // they are not stored as unsigned.
    if (!args.contains(name) || !args[name].is_number_unsigned()) {
        return make_error(std::string("the argument \"") + name + "\" must be a resource number");
    }
    return args[name].get<std::uint64_t>();
}

// For a required flag: absent and null are errors here, while optional_argument takes them as
// nothing.
Result<bool> flag_argument(const Json& args, const char* name) {
    if (!args.contains(name) || !args[name].is_boolean()) {
        return make_error(std::string("the argument \"") + name + "\" must be true or false");
    }
    return args[name].get<bool>();
}

// An optional member: absent or null is nothing; anything but the type is an error.
template <typename T>
Result<std::optional<T>> optional_argument(const Json& args, const char* name) {
    // The two layers tell three cases apart. With "visible" absent or null the result holds an
    // empty optional; with true it holds true; with 0 it is an error. Callers therefore test the
    // result first and then the optional inside it.
    if (!args.contains(name) || args[name].is_null()) return std::optional<T>();
    const Json& value = args[name];
    // The type asked for picks the test and the wording at compile time. The last branch serves
    // every other type, and its message speaks of a resource number, so a further type such as a
    // list needs a branch of its own.
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) return std::optional<T>(value.get<std::string>());
        return make_error(std::string("the argument \"") + name + "\" must be a text");
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) return std::optional<T>(value.get<bool>());
        return make_error(std::string("the argument \"") + name + "\" must be true or false");
    } else {
        if (value.is_number_unsigned()) return std::optional<T>(value.get<T>());
        return make_error(std::string("the argument \"") + name + "\" must be a resource number");
    }
}

// An empty array is accepted and gives an empty list. One element that is not a text refuses the
// whole argument, so callers never see a partial list.
Result<std::vector<std::string>> text_list_argument(const Json& args, const char* name) {
    if (!args.contains(name) || !args[name].is_array()) {
        return make_error(std::string("the argument \"") + name + "\" must be an array of texts");
    }
    std::vector<std::string> out;
    for (const Json& element : args[name]) {
        if (!element.is_string()) return make_error(std::string("the argument \"") + name + "\" must hold texts only");
        out.push_back(element.get<std::string>());
    }
    return out;
}

// The kind that belongs to each resource class. The general case is Image, so a new class without
// a specialization of its own would be looked up as an image.
template <typename T>
constexpr ResourceKind KIND_OF = ResourceKind::Image;
template <>
constexpr ResourceKind KIND_OF<MenuResource> = ResourceKind::Menu;
template <>
constexpr ResourceKind KIND_OF<ItemResource> = ResourceKind::MenuItem;
template <>
constexpr ResourceKind KIND_OF<TrayResource> = ResourceKind::Tray;

// Null when the caller's document has no such resource under that number. The static_cast relies
// on the kind passed to find matching T, so KIND_OF has to agree with what each class returns from
// kind().
template <typename T>
T* find_resource(PageResources& resources, const CallContext& context, std::uint64_t id) {
    return static_cast<T*>(resources.table().find(context.document, id, KIND_OF<T>));
}

// A menu description the shell turned down: a number the page holds no such object under, or
// a bound reached, is `failed` (the messages this file and the resource table write for
// those); anything else wrong with the arguments is `invalid-argument`.
CallError description_error(const Error& error) {
    // The choice rests on how a message begins: "this page has no menu or menu item numbered 7"
    // becomes `failed`, while "a menu cannot hold itself" becomes `invalid-argument`. Rewording a
    // message in entry_of or unknown can therefore change the error code a page sees.
    for (std::string_view failure : {"this page has no ", "this page holds ", "this page's resources "}) {
        if (error.description.starts_with(failure)) return failed(error.description);
    }
    return ops::invalid_argument(error.description);
}

// Begins with "this page has no ", which description_error looks for; create_entry passes this
// message on as a plain error and relies on that.
CallError unknown(ResourceKind kind, std::uint64_t id) {
    return failed("this page has no " + std::string(ops::resource_kind_name(kind)) + " numbered " + std::to_string(id));
}

// ---------------------------------------------------------------- images

QImage to_qimage(const ops::RgbaImage& rgba) {
    // Only a view over the caller's bytes, with rows of width * 4 bytes and no padding: a width of
    // 3 gives 12 bytes a row.
    const QImage view(rgba.rgba.data(), static_cast<int>(rgba.width), static_cast<int>(rgba.height),
                      static_cast<qsizetype>(rgba.width) * 4, QImage::Format_RGBA8888);
    // The deep copy is needed because the view does not own its bytes, and the result outlives the
    // argument they came from.
    return view.copy();
}

// Decoded pixels, or `failed` for bytes Qt cannot read and `invalid-argument` for an image
// over the size bounds.
std::variant<QImage, CallError> decode_image(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return failed("the bytes could not be read");
    QImageReader reader(&buffer);
    // The size the header announces, checked before anything of that size is allocated.
    const QSize announced = reader.size();
    // Some formats do not tell their size before decoding. Those skip this early check and are
    // caught by the one after the read.
    if (announced.isValid()) {
        if (Status size = ops::check_image_size(announced.width(), announced.height()); !size) {
            return ops::invalid_argument(size.error().description);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return failed("the bytes are not an image Qt can decode: " + reader.errorString().toStdString());
    // Checked again on the real pixels, as the announced size may have been missing or may differ
    // from what was decoded.
    if (Status size = ops::check_image_size(image.width(), image.height()); !size) {
        return ops::invalid_argument(size.error().description);
    }
    // One format for all kept images, whatever the file held, so that reading back and counting
    // bytes need no special cases.
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// The last step of the three operations that make images. The table may refuse the image, for
// instance when the document's bound is reached; the pixels are then freed with the resource, and
// the page gets the table's message.
CallResult keep_image(PageResources& resources, const CallContext& context, QImage image) {
    auto id = resources.table().add(context.document, std::make_unique<ImageResource>(std::move(image)));
    if (!id) return failed(id.error().description);
    return Json(*id);
}

}  // namespace

// ---------------------------------------------------------------- folders

namespace {

// Turns a base folder name into a path on this system, or an empty string where the system has
// none. Nothing is created here. The App folders get the application's identifier as their last
// part, while Cache, Config and Data are the user's shared ones.
QString base_folder(ops::BaseDirectory directory, const QString& identifier) {
    using ops::BaseDirectory;
    const auto location = [](QStandardPaths::StandardLocation where) {
        return QStandardPaths::writableLocation(where);
    };
    // The test for an empty base matters: a QDir made from an empty path means the current
    // directory, so the identifier would be joined to the wrong place.
    const auto own = [&](QStandardPaths::StandardLocation where) {
        const QString base = location(where);
        return base.isEmpty() ? QString() : QDir(base).filePath(identifier);
    };
    switch (directory) {
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
        return own(QStandardPaths::GenericDataLocation);
    case BaseDirectory::AppConfig:
        return own(QStandardPaths::GenericConfigLocation);
    case BaseDirectory::AppCache:
        return own(QStandardPaths::GenericCacheLocation);
    case BaseDirectory::AppLog: {
        // On macOS logs go to Library/Logs/ and the identifier under the home folder. Elsewhere
        // they go to a "logs" folder inside the application's data folder.
        if (IS_MACOS) return QDir(location(QStandardPaths::HomeLocation)).filePath(QStringLiteral("Library/Logs/") + identifier);
        const QString data = own(QStandardPaths::GenericDataLocation);
        return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("logs"));
    }
    case BaseDirectory::Home:
        return location(QStandardPaths::HomeLocation);
    case BaseDirectory::Downloads:
        return location(QStandardPaths::DownloadLocation);
    case BaseDirectory::Documents:
        return location(QStandardPaths::DocumentsLocation);
    case BaseDirectory::Desktop:
        return location(QStandardPaths::DesktopLocation);
    case BaseDirectory::Pictures:
        return location(QStandardPaths::PicturesLocation);
    case BaseDirectory::Music:
        return location(QStandardPaths::MusicLocation);
    case BaseDirectory::Videos:
        return location(QStandardPaths::MoviesLocation);
    case BaseDirectory::Public:
        return location(QStandardPaths::PublicShareLocation);
    case BaseDirectory::Templates:
        return location(QStandardPaths::TemplatesLocation);
    case BaseDirectory::Fonts:
        return location(QStandardPaths::FontsLocation);
    case BaseDirectory::Temp:
        return location(QStandardPaths::TempLocation);
    case BaseDirectory::Cache:
        return location(QStandardPaths::GenericCacheLocation);
    case BaseDirectory::Config:
        return location(QStandardPaths::GenericConfigLocation);
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
        return location(QStandardPaths::GenericDataLocation);
    case BaseDirectory::Runtime:
        return location(QStandardPaths::RuntimeLocation);
    }
    // Reached only by a value outside the cases above; the empty string tells callers there is no
    // such folder.
    return {};
}

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// Reads an image file a page names. Only files inside the application's own folders: the
// path is first checked as written (so nothing outside is even looked at), then the file is
// opened and the place the system says the open file is must still be inside (so neither a
// link inside nor a folder swapped for a link meanwhile can lead out). Every refusal has the
// same words, whether or not something is there; only a file the page may read and that is
// not an image says so.
std::variant<QImage, CallError> read_image_file(const std::string& path, const QString& identifier) {
    // Built once and returned for each refusal below, which keeps the answers identical. A page
    // cannot tell a missing file from one it may not read.
    const CallError refused = failed("no image file the page may read at that path");
    const ops::PathStyle style = ops::native_path_style();
    if (!ops::path_is_absolute(path, style)) return refused;
    const std::string normal = ops::normalize_path(path, style);
    std::vector<std::string> folders;
    std::vector<std::string> canonical_folders;
    for (std::string_view name : ops::base_directory_names()) {
        const auto directory = ops::parse_base_directory(name);
        // Only the application's own folders become roots. Home, Downloads and the other shared
        // folders can be named in path operations but do not open files for reading here.
        if (!directory || !ops::is_application_folder(*directory)) continue;
        const QString folder = base_folder(*directory, identifier);
        if (folder.isEmpty()) continue;
        folders.push_back(ops::normalize_path(native(folder), style));
        // canonicalFilePath resolves links and is empty for a folder that does not exist. Such a
        // folder is left out of the second list, so no file can pass the second check through it.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty()) canonical_folders.push_back(native(canonical));
    }
    const auto inside = [&](const std::string& candidate, const std::vector<std::string>& roots) {
        return std::any_of(roots.begin(), roots.end(),
                           [&](const std::string& root) { return ops::path_is_within(candidate, root, style); });
    };
    // The first check compares the path as written with the folders as written. It comes before
    // the file is opened, so a path outside them never reaches the disk.
    if (!inside(normal, folders)) return refused;
    auto opened = platform::read_opened_file(std::filesystem::u8path(normal), ops::MAX_ENCODED_IMAGE_BYTES);
    if (!opened || !opened->regular) return refused;
    const std::u8string real = opened->real_path.u8string();
    // The second check compares resolved with resolved. If an application folder is itself reached
    // through a link, the real path would not lie within the folder as written, which is why there
    // are two lists.
    if (!inside(std::string(real.begin(), real.end()), canonical_folders)) return refused;
    // Both the reported size and the bytes actually handed over are held to the bound. A file over
    // it gets the common refusal, not a message about its size.
    if (opened->size > ops::MAX_ENCODED_IMAGE_BYTES || opened->bytes.size() > ops::MAX_ENCODED_IMAGE_BYTES) {
        return refused;
    }
    return decode_image(QByteArray(opened->bytes.data(), static_cast<qsizetype>(opened->bytes.size())));
}

// ---------------------------------------------------------------- menus

// The largest side of an icon's copy of its image. Menus and trays show icons at a few dozen
// pixels (twice that on dense screens); a larger image is scaled down for the copy, so an
// icon holds at most 256 KiB however large the image it was made from.
constexpr int ICON_MAX_SIDE = 256;

// Gives `holder` an icon made from the image (none without one), once its document has room
// for the icon's pixels.
template <typename Holder, typename Apply>
Status give_icon(PageResources& resources, const CallContext& context, Holder& holder, const QImage* image,
                 Apply apply) {
    // No image clears the icon and gives its bytes back, which cannot fail, so no room is asked
    // for.
    if (!image) {
        apply(QIcon());
        holder.icon_bytes = 0;
        return {};
    }
    // Scaled to fit both sides with the proportions kept: 1024 by 512 becomes 256 by 128, which at
    // four bytes a pixel is 131072 bytes. An image within the limit is used as it is and never
    // enlarged.
    const QImage pixels = image->width() <= ICON_MAX_SIDE && image->height() <= ICON_MAX_SIDE
                              ? *image
                              : image->scaled(ICON_MAX_SIDE, ICON_MAX_SIDE, Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation);
    const auto bytes = static_cast<std::size_t>(pixels.sizeInBytes());
    // Only the difference is asked for. A holder with 65536 bytes that takes an icon of 131072
    // needs room for 65536 more; a smaller or equal icon needs none. On refusal nothing has been
    // applied, so the old icon and its count remain.
    if (bytes > holder.icon_bytes) {
        if (Status room = resources.table().can_grow(context.document, bytes - holder.icon_bytes); !room) return room;
    }
    apply(QIcon(QPixmap::fromImage(pixels)));
    // Has to follow the change of icon, because weight() reports this number and the next call
    // works out its difference from it.
    holder.icon_bytes = bytes;
    return {};
}

// Empty for an action that create_entry did not mark.
std::optional<std::uint64_t> rid_of(const QAction* action) {
    const QVariant value = action->property(RID_PROPERTY);
    if (!value.isValid()) return std::nullopt;
    return value.toULongLong();
}

// Whether `inner` is `outer` or somewhere below it: putting `outer` into `inner` then would
// make a menu its own submenu, which Qt follows without end.
bool contains_menu(const QMenu* outer, const QMenu* inner, std::set<const QMenu*>& seen) {
    // Searches depth first through the submenus. If A holds B, putting A into B asks
    // contains_menu(A, B): A is not B, but B is found among A's entries, so the answer is yes and
    // the move is refused.
    if (outer == inner) return true;
    // The same submenu can hang in several places; the set has it walked once and also ends the
    // search if the menus ever formed a ring.
    if (!seen.insert(outer).second) return false;
    for (const QAction* action : outer->actions()) {
        if (const QMenu* sub = action->menu(); sub && contains_menu(sub, inner, seen)) return true;
    }
    return false;
}

// Both pointers are borrowed from the resource. The submenu is set only for menus, and tells
// entries_argument when the search for a loop is needed.
struct MenuEntryRef {
    QAction* action = nullptr;
    QMenu* submenu = nullptr;
};

// A menu item or a (sub)menu of the caller's, as something a menu can hold.
Result<MenuEntryRef> entry_of(PageResources& resources, const CallContext& context, std::uint64_t id) {
    if (auto* item = static_cast<ItemResource*>(resources.table().find(context.document, id, ResourceKind::MenuItem))) {
        return MenuEntryRef{item->action.get(), nullptr};
    }
    if (auto* menu = static_cast<MenuResource*>(resources.table().find(context.document, id, ResourceKind::Menu))) {
        // A menu is placed into another through its menuAction, which the QMenu owns. Adding that
        // action is what makes it appear as a submenu.
        return MenuEntryRef{menu->menu->menuAction(), menu->menu.get()};
    }
    return make_error("this page has no menu or menu item numbered " + std::to_string(id));
}

// Builds the JSON a page sees for one entry. Menus return early with fewer members; items add
// "checked" and "accelerator", which are null when they do not apply.
Json describe(PageResources& resources, const CallContext& context, QAction* action) {
    const auto rid = rid_of(action);
    Json out = {{"rid", rid ? Json(*rid) : Json(nullptr)}};
    // An action without a number, or whose resource the document does not hold, leaves this null.
    // Both casts below then give null, and the entry is described from the action alone, with an
    // empty id and the kind "item".
    ops::Resource* resource = rid ? resources.table().find(context.document, *rid) : nullptr;
    if (auto* menu = dynamic_cast<MenuResource*>(resource)) {
        out["id"] = menu->id;
        out["kind"] = "submenu";
        // Qt marks a literal ampersand by doubling it, so the title "Save && Exit" is reported as
        // "Save & Exit".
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
    out["checked"] = action->isCheckable() ? Json(action->isChecked()) : Json(nullptr);
    out["accelerator"] = item && !item->accelerator.empty() ? Json(item->accelerator) : Json(nullptr);
    return out;
}

// Changes the shortcut and the stored text together. An empty text removes both, and a text that
// cannot be understood returns before either is touched, so the item keeps its old accelerator.
Status set_accelerator(ItemResource& item, const std::string& text) {
    if (text.empty()) {
        item.action->setShortcut(QKeySequence());
        item.accelerator.clear();
        return {};
    }
    const auto chord = parse_accelerator(text, IS_MACOS);
    // There are two ways to fail: the text does not parse, or the parsed chord has no Qt key
    // sequence. Both end as an empty sequence and give the same message.
    const auto sequence = chord ? to_key_sequence(*chord) : std::nullopt;
    if (!sequence) return make_error("\"" + text + "\" is not an accelerator");
    item.action->setShortcut(*sequence);
    item.accelerator = text;
    return {};
}

struct Predefined {
    std::string_view name;
    const char* text;
};

// The names a page may ask for, with the label used when it gives no text. The labels go through
// tr. A name added here needs handling in wire_predefined as well, or choosing the item has no
// effect.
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
    QAction* action = item.action.get();
    const std::string name = item.predefined;
    // A separator needs no action behind it, so it returns before anything is connected.
    if (name == "separator") {
        action->setSeparator(true);
        return;
    }
    if (name == "hide" || name == "hide_others" || name == "show_all" || name == "services") {
        // Only the macOS application menu has these.
        action->setVisible(IS_MACOS);
        return;
    }
    // Editing commands are handed to the page's web engine, which applies them to whatever has the
    // focus there. Each row pairs the engine's action with the platform's standard shortcut.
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
        action->setShortcuts(what.second);
        // The window is captured by its label and looked up when the item is chosen, not held as a
        // pointer, since it may have closed in between; then the click does nothing.
        QObject::connect(action, &QAction::triggered, action, [find = host.find_window, window, web = what.first] {
            if (QtWindow* target = find(window); target && target->page()) target->page()->triggerAction(web);
        });
        return;
    }
    if (name == "quit") {
        action->setShortcuts(QKeySequence::Quit);
        // Closing the windows gives each one its close event and so a chance to refuse, which
        // ending the event loop directly would not.
        QObject::connect(action, &QAction::triggered, action, [] { QApplication::closeAllWindows(); });
        return;
    }
    if (name == "about") {
        const QString product = QString::fromStdString(host.product_name);
        QObject::connect(action, &QAction::triggered, action, [find = host.find_window, window, product] {
            QtWindow* target = find(window);
            // With its window gone the box is still shown, only without a parent.
            QMessageBox::about(target ? target->widget() : nullptr, QApplication::tr("About %1").arg(product),
                               QStringLiteral("%1 %2").arg(product, QApplication::applicationVersion()));
        });
        return;
    }
    // The remaining names share one handler, which compares the copied name on each click. Here a
    // missing window means nothing can be done, so it returns.
    QObject::connect(action, &QAction::triggered, action, [find = host.find_window, window, name] {
        QtWindow* target = find(window);
        QMainWindow* widget = target ? target->widget() : nullptr;
        if (!widget) return;
        if (name == "close_window") {
            widget->close();
        } else if (name == "minimize") {
            widget->showMinimized();
        } else if (name == "maximize") {
            // A toggle: a maximized window goes back to normal. The full screen item below works
            // the same way.
            widget->isMaximized() ? widget->showNormal() : widget->showMaximized();
        } else if (name == "fullscreen") {
            widget->isFullScreen() ? widget->showNormal() : widget->showFullScreen();
        }
    });
    // Of the four window commands only this one gets a standard shortcut.
    if (name == "close_window") action->setShortcuts(QKeySequence::Close);
}

// Used when the page gives no id or an empty one: number 7 gives "page-item-7".
std::string generated_item_id(std::uint64_t rid) { return "page-item-" + std::to_string(rid); }

// Creates one menu, submenu or item from a description; the number it was given.
Result<std::uint64_t> create_entry(PageResources& resources, const CallContext& context, const Json& args) {
    auto kind_text = optional_argument<std::string>(args, "kind");
    if (!kind_text) return kind_text.error();
    // Without a "kind" the call makes a top level menu.
    const std::string kind = kind_text->value_or("menu");
    auto id = optional_argument<std::string>(args, "id");
    if (!id) return id.error();
    // Page items never carry one of the shell's own menu identifiers: what they report goes
    // to the page alone, but nothing can mistake one for the shell's.
    if (*id && find_menu_command(**id)) return make_error("\"" + **id + "\" is an identifier of the shell's own menu");
    auto text = optional_argument<std::string>(args, "text");
    if (!text) return text.error();
    auto enabled = optional_argument<bool>(args, "enabled");
    if (!enabled) return enabled.error();

    if (kind == "menu" || kind == "submenu") {
        // The menu stays in this unique_ptr until it is complete. Each early return below destroys
        // it, while the items already added survive, because addAction does not take ownership of
        // them.
        auto resource = std::make_unique<MenuResource>(kind == "submenu");
        QMenu* menu = resource->menu.get();
        if (*text) menu->setTitle(menu_text(**text));
        if (*enabled) menu->setEnabled(**enabled);
        if (*id) resource->id = **id;
        // Its entries before it is kept, so that a refused one leaves nothing behind.
        if (args.contains("items")) {
            if (!args["items"].is_array()) return make_error("the argument \"items\" must be an array of resource numbers");
            for (const Json& element : args["items"]) {
                if (!element.is_number_unsigned()) return make_error("\"items\" must hold resource numbers");
                // No search for loops is needed here: the new menu has no number yet, so no
                // existing menu can already hold it.
                auto entry = entry_of(resources, context, element.get<std::uint64_t>());
                if (!entry) return entry.error();
                menu->addAction(entry->action);
            }
        }
        auto rid = resources.table().add(context.document, std::move(resource));
        if (!rid) return rid;
        // The unique_ptr is empty after the move, so the resource is fetched again. The QMenu
        // itself did not move, and `menu` still points to it.
        auto* stored = static_cast<MenuResource*>(resources.table().find(context.document, *rid));
        if (stored->id.empty()) stored->id = generated_item_id(*rid);
        // The number exists only after the resource was added, so the mark is set last. From here
        // on describe and menu.remove_at can name this menu when it sits inside another.
        menu->menuAction()->setProperty(RID_PROPERTY, QVariant::fromValue<qulonglong>(*rid));
        return rid;
    }

    static const std::set<std::string_view> item_kinds = {"item", "check", "icon", "predefined", "separator"};
    if (!item_kinds.contains(kind)) return make_error("\"" + kind + "\" is not a kind of menu entry");
    auto resource = std::make_unique<ItemResource>();
    ItemResource& item = *resource;
    QAction* action = item.action.get();
    item.item_kind = kind;
    if (kind == "predefined" || kind == "separator") {
        // Read for separators as well, so a wrong type is refused even though the value is then
        // ignored.
        auto which = optional_argument<std::string>(args, "item");
        if (!which) return which.error();
        // The kind "separator" is a short form of "predefined" with the item "separator". A
        // predefined item without a name becomes the empty name, which the table does not hold,
        // and is refused.
        const std::string name = kind == "separator" ? "separator" : which->value_or("");
        const auto* found = std::find_if(std::begin(PREDEFINED), std::end(PREDEFINED),
                                         [&](const Predefined& p) { return p.name == name; });
        if (found == std::end(PREDEFINED)) return make_error("\"" + name + "\" is not a predefined item");
        item.predefined = name;
        // Overwrites the kind set above, so a page that asked for "separator" reads back the kind
        // "predefined" with the item "separator".
        item.item_kind = "predefined";
        QString label = QApplication::tr(found->text);
        // These two labels carry the product's name, as in "About" followed by the name. A text
        // given by the page replaces the whole label.
        if (name == "about" || name == "quit") label += QLatin1Char(' ') + QString::fromStdString(resources.host().product_name);
        action->setText(*text ? menu_text(**text) : label);
    } else if (*text) {
        action->setText(menu_text(**text));
    }
    if (*enabled) action->setEnabled(**enabled);
    if (kind == "check") {
        auto checked = optional_argument<bool>(args, "checked");
        if (!checked) return checked.error();
        action->setCheckable(true);
        action->setChecked(checked->value_or(false));
    }
    // Predefined items take neither an accelerator nor an icon from the page; those arguments are
    // not even read for them.
    if (kind != "predefined" && kind != "separator") {
        auto accelerator = optional_argument<std::string>(args, "accelerator");
        if (!accelerator) return accelerator.error();
        if (*accelerator) {
            if (Status set = set_accelerator(item, **accelerator); !set) return set.error();
        }
        auto icon = optional_argument<std::uint64_t>(args, "icon");
        if (!icon) return icon.error();
        if (*icon) {
            auto* image = static_cast<ImageResource*>(resources.table().find(context.document, **icon, ResourceKind::Image));
            if (!image) return make_error(unknown(ResourceKind::Image, **icon).message);
            // The item is not in the table yet and its icon_bytes is 0, so the full size of the
            // icon is asked for here. The count then goes into the table as the item's weight.
            if (Status given = give_icon(resources, context, item, &image->image,
                                         [action](const QIcon& made) { action->setIcon(made); });
                !given) {
                return given.error();
            }
        }
    }
    if (*id) item.id = **id;
    // All arguments have been read by now, so a refusal up to this point destroys the item without
    // a trace in the table.
    auto rid = resources.table().add(context.document, std::move(resource));
    if (!rid) return rid;
    auto* stored = static_cast<ItemResource*>(resources.table().find(context.document, *rid));
    if (stored->id.empty()) stored->id = generated_item_id(*rid);
    action->setProperty(RID_PROPERTY, QVariant::fromValue<qulonglong>(*rid));
    // Waits until the item has its number, because the click event below must carry it. Predefined
    // items act in the window and send no "menu" event; all others are reported to the page.
    if (!stored->predefined.empty()) {
        wire_predefined(resources, *stored, std::string(context.window));
    } else {
        // A chosen item (click, keyboard or accelerator) is reported to its page.
        QObject::connect(action, &QAction::triggered, action,
                         [emit = resources.host().emit, document = std::string(context.document), rid = *rid,
                          item_id = stored->id] {
                             emit(document, "menu", Json{{"rid", rid}, {"id", item_id}});
                         });
    }
    return rid;
}

using MenuBody = std::function<CallResult(PageResources&, const CallContext&, QMenu& menu, MenuResource&, const Json&)>;

// Wraps an operation on one menu. The number in "rid" is checked and resolved on each call, so the
// body gets a live menu and may read args["rid"] again without testing it.
ops::Operation on_menu(PageResources& resources, MenuBody body) {
    return [&resources, body = std::move(body)](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* menu = find_resource<MenuResource>(resources, context, *rid);
        if (!menu) return unknown(ResourceKind::Menu, *rid);
        return body(resources, context, *menu->menu, *menu, args);
    };
}

// The entries named by "items" (or one by "item"), for the menu `into`.
Result<std::vector<QAction*>> entries_argument(PageResources& resources, const CallContext& context, const Json& args,
                                               QMenu& into) {
    std::vector<std::uint64_t> ids;
    // An "items" array takes precedence over a single "item". An empty array is accepted and
    // results in no change.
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
    // The entries are all resolved before the caller inserts the first, so one bad number leaves
    // the menu as it was.
    std::vector<QAction*> actions;
    for (std::uint64_t id : ids) {
        auto entry = entry_of(resources, context, id);
        if (!entry) return entry.error();
        // Fresh for each entry: a set shared between entries would still be right about loops only
        // while every earlier search had found nothing.
        std::set<const QMenu*> seen;
        if (entry->submenu && contains_menu(entry->submenu, &into, seen)) return make_error("a menu cannot hold itself");
        actions.push_back(entry->action);
    }
    return actions;
}

// An item operation on a menu item or a (sub)menu.
using EntryBody = std::function<CallResult(QAction& action, ItemResource* item, MenuResource* menu, const Json& args)>;

// Like on_menu, for operations that accept an item or a menu. The body gets exactly one of the two
// pointers, and the action that stands for it. With `refresh` the menu bars are brought up to
// date, but only after a success.
ops::Operation on_entry(PageResources& resources, EntryBody body, bool refresh = false) {
    return [&resources, body = std::move(body), refresh](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* item = find_resource<ItemResource>(resources, context, *rid);
        // The menu is looked up only when no item was found, so one of the two is always null.
        auto* menu = item ? nullptr : find_resource<MenuResource>(resources, context, *rid);
        if (!item && !menu) return failed("this page has no menu or menu item numbered " + std::to_string(*rid));
        // For a menu this is the action that shows it in its parent, not one of its entries.
        QAction& action = item ? *item->action : *menu->menu->menuAction();
        CallResult result = body(action, item, menu, args);
        if (refresh && result.ok()) resources.refresh_menu_bars();
        return result;
    };
}

void add_menu_operations(ops::OperationTable& table, PageResources& owner) {
    PageResources* r = &owner;
    table.add("menu.create", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = create_entry(*r, context, args);
        if (!rid) return description_error(rid.error());
        return Json(*rid);
    });
    table.add("menu.create_default", [r](const CallContext& context, const Json&) -> CallResult {
        const auto item = [&](const char* name) {
            return create_entry(*r, context, Json{{"kind", "predefined"}, {"item", name}});
        };
        // Makes the entries first and then the submenu from their numbers, as create_entry takes
        // only existing ones.
        const auto submenu = [&](const std::string& title, std::initializer_list<const char*> names) -> Result<std::uint64_t> {
            Json items = Json::array();
            for (const char* name : names) {
                auto made = item(name);
                if (!made) return made;
                // The number stays an unsigned JSON number, which create_entry insists on when it
                // reads "items".
                items.push_back(*made);
            }
            return create_entry(*r, context, Json{{"kind", "submenu"}, {"text", title}, {"items", items}});
        };
        // Nine, seven and four entries, the three submenus and the menu around them make 24
        // resources, each counted and numbered on its own. Separators are separate resources too,
        // as one action can stand in a menu only once.
        std::vector<Result<std::uint64_t>> menus;
        menus.push_back(submenu(r->host().product_name, {"about", "separator", "services", "separator", "hide",
                                                          "hide_others", "show_all", "separator", "quit"}));
        menus.push_back(submenu("Edit", {"undo", "redo", "separator", "cut", "copy", "paste", "select_all"}));
        menus.push_back(submenu("Window", {"minimize", "maximize", "separator", "close_window"}));
        Json items = Json::array();
        // Errors are kept in the list and looked at here, so the first failed submenu ends the
        // call before the outer menu is made.
        for (const auto& made : menus) {
            if (!made) return failed(made.error().description);
            items.push_back(*made);
        }
        auto rid = create_entry(*r, context, Json{{"kind", "menu"}, {"items", items}});
        if (!rid) return failed(rid.error().description);
        return Json(*rid);
    });

    // Shared by append, prepend and insert, which differ only in how they work out the position.
    // The position is an index into the entries as they are before the call.
    const auto place = [r](std::function<Result<int>(QMenu&, const Json&)> position) {
        return on_menu(*r, [position = std::move(position)](PageResources& resources, const CallContext& context,
                                                            QMenu& menu, MenuResource&, const Json& args) -> CallResult {
            auto actions = entries_argument(resources, context, args, menu);
            if (!actions) return description_error(actions.error());
            auto at = position(menu, args);
            if (!at) return ops::invalid_argument(at.error().description);
            const QList<QAction*> current = menu.actions();
            // An index equal to the size gives null, and insertAction with null appends.
            QAction* before = *at < current.size() ? current[*at] : nullptr;
            // Each entry goes in front of the same anchor, which keeps their order: A and B
            // inserted at 1 into X, Y give X, A, B, Y. An entry already in the menu is moved, not
            // doubled.
            for (QAction* action : *actions) {
                // Qt takes an action out before inserting it again. With the anchor itself that
                // would lose the anchor and send the entry to the end, so it is left where it is.
                if (action == before) continue;
                menu.insertAction(before, action);
            }
            resources.refresh_menu_bars();
            return Json(nullptr);
        });
    };
    table.add("menu.append", place([](QMenu& menu, const Json&) -> Result<int> {
                  return static_cast<int>(menu.actions().size());
              }));
    table.add("menu.prepend", place([](QMenu&, const Json&) -> Result<int> { return 0; }));
    table.add("menu.insert", place([](QMenu& menu, const Json& args) -> Result<int> {
                  if (!args.contains("position") || !args["position"].is_number_unsigned()) {
                      return make_error("the argument \"position\" must be a whole number from 0");
                  }
                  const auto position = args["position"].get<std::uint64_t>();
                  // The size itself is allowed and means the end: with three entries 0 to 3 are
                  // accepted and 4 is refused. The comparison is made in 64 bits, before the cast
                  // to int, so a huge number cannot wrap into range.
                  if (position > static_cast<std::uint64_t>(menu.actions().size())) {
                      return make_error("the position is past the menu's end");
                  }
                  return static_cast<int>(position);
              }));
    table.add("menu.remove", on_menu(*r, [](PageResources& resources, const CallContext& context, QMenu& menu,
                                            MenuResource&, const Json& args) -> CallResult {
                  auto item = number_argument(args, "item");
                  if (!item) return ops::invalid_argument(item.error().description);
                  auto entry = entry_of(resources, context, *item);
                  if (!entry) return failed(entry.error().description);
                  // An item that exists but sits in another menu is an error here; removing
                  // nothing is not passed off as success.
                  if (!menu.actions().contains(entry->action)) return failed("the item is not in that menu");
                  // Only detaches the entry. Its resource stays in the table under the same number
                  // until the page closes it, so it can be added again.
                  menu.removeAction(entry->action);
                  resources.refresh_menu_bars();
                  return Json(nullptr);
              }));
    table.add("menu.remove_at", on_menu(*r, [](PageResources& resources, const CallContext&, QMenu& menu,
                                               MenuResource&, const Json& args) -> CallResult {
                  if (!args.contains("position") || !args["position"].is_number_unsigned()) {
                      return ops::invalid_argument("the argument \"position\" must be a whole number from 0");
                  }
                  const auto position = args["position"].get<std::uint64_t>();
                  const QList<QAction*> current = menu.actions();
                  // Unlike menu.insert, a position past the end is no error and gives null: with
                  // three entries 0 to 2 remove something and 3 does not.
                  if (position >= static_cast<std::uint64_t>(current.size())) return Json(nullptr);
                  QAction* action = current[static_cast<qsizetype>(position)];
                  const auto rid = rid_of(action);
                  menu.removeAction(action);
                  resources.refresh_menu_bars();
                  // The number of the detached entry goes back to the page, which may need it to
                  // reuse or close the resource.
                  return rid ? Json(*rid) : Json(nullptr);
              }));
    table.add("menu.items", on_menu(*r, [](PageResources& resources, const CallContext& context, QMenu& menu,
                                           MenuResource&, const Json&) -> CallResult {
                  Json items = Json::array();
                  for (QAction* action : menu.actions()) items.push_back(describe(resources, context, action));
                  return items;
              }));
    table.add("menu.get", on_menu(*r, [](PageResources& resources, const CallContext& context, QMenu& menu,
                                         MenuResource&, const Json& args) -> CallResult {
                  auto id = ops::text_argument(args, "id");
                  if (!id) return ops::invalid_argument(id.error().description);
                  // Looks at the menu's direct entries in order and stops at the first match;
                  // submenus are not searched.
                  for (QAction* action : menu.actions()) {
                      Json described = describe(resources, context, action);
                      if (described.value("id", std::string()) == *id) return described;
                  }
                  return Json(nullptr);
              }));
    table.add("menu.popup", on_menu(*r, [](PageResources& resources, const CallContext& context, QMenu& menu,
                                           MenuResource&, const Json& args) -> CallResult {
                  // The window is looked up afresh by its label, as it may have closed since the
                  // page sent the call.
                  QtWindow* window = resources.host().find_window(context.window);
                  if (!window || !window->widget()) return failed("the window is gone");
                  QPoint at = QCursor::pos();
                  // Coordinates come as a pair: one without the other is an error, and with
                  // neither the menu opens at the pointer.
                  if (args.contains("x") || args.contains("y")) {
                      if (!args.contains("x") || !args.contains("y") || !args["x"].is_number() || !args["y"].is_number()) {
                          return ops::invalid_argument("the arguments \"x\" and \"y\" must be numbers");
                      }
                      // The page's coordinates count from the corner of its web view, which can
                      // differ from the window's corner, for example below a menu bar. The window
                      // serves only when there is no view.
                      QWidget* origin = window->view() ? static_cast<QWidget*>(window->view()) : window->widget();
                      // Limited before the cast, because converting a double outside the range of
                      // int is undefined. A value of 1e12 becomes 1000000.
                      const double x = std::clamp(args["x"].get<double>(), -1e6, 1e6);
                      const double y = std::clamp(args["y"].get<double>(), -1e6, 1e6);
                      at = origin->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y)));
                  }
                  if (menu.isEmpty()) return failed("the menu is empty");
                  // popup returns at once, so the call is answered while the menu is still open. A
                  // choice arrives later as a "menu" event.
                  menu.popup(at);
                  return Json(nullptr);
              }));
    table.add("menu.set_as_app_menu", on_menu(*r, [](PageResources& resources, const CallContext& context, QMenu&,
                                                     MenuResource&, const Json& args) -> CallResult {
                  // Stores who owns the menu and its number, not a pointer, so a menu closed later
                  // is simply not found when the bars are refreshed. A second call replaces the
                  // first.
                  resources.app_menu = std::make_pair(std::string(context.document), args["rid"].get<std::uint64_t>());
                  resources.refresh_menu_bars();
                  return Json(nullptr);
              }));
    table.add("menu.set_as_window_menu", on_menu(*r, [](PageResources& resources, const CallContext& context, QMenu&,
                                                        MenuResource&, const Json& args) -> CallResult {
                  // The caller's own window only: a page dresses its own window.
                  resources.window_menus[std::string(context.window)] =
                      std::make_pair(std::string(context.document), args["rid"].get<std::uint64_t>());
                  resources.refresh_menu_bars();
                  return Json(nullptr);
              }));
    // The macOS menu bar's Window and Help designations: Qt gives them no public hook here,
    // and no other platform has them.
    const auto designation = [r] {
        // Still passes through on_menu, so a wrong "rid" is refused as in the other menu
        // operations.
        return on_menu(*r, [](PageResources&, const CallContext&, QMenu&, MenuResource&, const Json&) -> CallResult {
            return Json(nullptr);
        });
    };
    table.add("menu.set_as_windows_menu", designation());
    table.add("menu.set_as_help_menu", designation());

    // Undoes Qt's doubling of ampersands, as describe does, so a page reads a single one. The copy
    // is there because replace changes its string in place.
    const auto plain = [](const QString& text) { return QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(); };
    table.add("menu.text", on_entry(*r, [plain](QAction& action, ItemResource*, MenuResource* menu, const Json&) -> CallResult {
                  return Json(plain(menu ? menu->menu->title() : action.text()));
              }));
    table.add("menu.set_text", on_entry(*r, [](QAction& action, ItemResource*, MenuResource* menu, const Json& args) -> CallResult {
                  auto text = ops::text_argument(args, "text");
                  if (!text) return ops::invalid_argument(text.error().description);
                  if (menu) {
                      menu->menu->setTitle(menu_text(*text));
                  } else {
                      action.setText(menu_text(*text));
                  }
                  return Json(nullptr);
              }));
    table.add("menu.is_enabled", on_entry(*r, [](QAction& action, ItemResource*, MenuResource*, const Json&) -> CallResult {
                  return Json(action.isEnabled());
              }));
    table.add("menu.set_enabled", on_entry(*r, [](QAction& action, ItemResource*, MenuResource* menu, const Json& args) -> CallResult {
                  auto enabled = flag_argument(args, "enabled");
                  if (!enabled) return ops::invalid_argument(enabled.error().description);
                  if (menu) menu->menu->setEnabled(*enabled);
                  action.setEnabled(*enabled);
                  return Json(nullptr);
              }));
    table.add("menu.is_checked", on_entry(*r, [](QAction& action, ItemResource*, MenuResource*, const Json&) -> CallResult {
                  return Json(action.isCheckable() && action.isChecked());
              }));
    table.add("menu.set_checked", on_entry(*r, [](QAction& action, ItemResource* item, MenuResource*, const Json& args) -> CallResult {
                  auto checked = flag_argument(args, "checked");
                  if (!checked) return ops::invalid_argument(checked.error().description);
                  // The item's own kind decides, so a submenu or a plain item is refused and not
                  // made checkable on the side.
                  if (!item || item->item_kind != "check") return failed("only a check item has a checked state");
                  // setChecked does not emit `triggered`, so the page gets no "menu" event for a
                  // change it made itself.
                  action.setChecked(*checked);
                  return Json(nullptr);
              }));
    table.add("menu.accelerator", on_entry(*r, [](QAction&, ItemResource* item, MenuResource*, const Json&) -> CallResult {
                  return item && !item->accelerator.empty() ? Json(item->accelerator) : Json(nullptr);
              }));
    table.add("menu.set_accelerator",
              on_entry(*r, [](QAction&, ItemResource* item, MenuResource*, const Json& args) -> CallResult {
                  auto accelerator = optional_argument<std::string>(args, "accelerator");
                  if (!accelerator) return ops::invalid_argument(accelerator.error().description);
                  // Menus have no accelerator, and predefined items keep the shortcuts that
                  // wire_predefined gave them.
                  if (!item || !item->predefined.empty()) return failed("only a page's own item takes an accelerator");
                  // Absent and null both become the empty text, which removes the accelerator.
                  if (Status set = set_accelerator(*item, accelerator->value_or("")); !set) {
                      return ops::invalid_argument(set.error().description);
                  }
                  return Json(nullptr);
              }, /*refresh=*/true));
    table.add("menu.set_icon", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto icon = optional_argument<std::uint64_t>(args, "icon");
        if (!icon) return ops::invalid_argument(icon.error().description);
        auto entry = entry_of(*r, context, *rid);
        if (!entry) return failed(entry.error().description);
        // Stays null when the page names no image, and give_icon then clears the icon and its
        // count.
        const QImage* pixels = nullptr;
        if (*icon) {
            auto* image = find_resource<ImageResource>(*r, context, **icon);
            if (!image) return unknown(ResourceKind::Image, **icon);
            pixels = &image->image;
        }
        QAction* action = entry->action;
        const auto apply = [action](const QIcon& made) { action->setIcon(made); };
        // entry_of gave only the action, but the count of bytes lives in the resource, so the
        // resource is fetched as well.
        ops::Resource* holder = r->table().find(context.document, *rid);
        // Starts as the error for neither kind. Exactly one of the two casts below succeeds for an
        // entry that was found, and its result replaces this one.
        Status given = make_error("this page has no menu or menu item numbered " + std::to_string(*rid));
        if (auto* item = dynamic_cast<ItemResource*>(holder)) given = give_icon(*r, context, *item, pixels, apply);
        if (auto* menu = dynamic_cast<MenuResource*>(holder)) given = give_icon(*r, context, *menu, pixels, apply);
        if (!given) return failed(given.error().description);
        return Json(nullptr);
    });
}

// ---------------------------------------------------------------- tray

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
        // Leaves the switch for the return below it, which also covers a value without a case, so
        // a page always gets one of five texts.
        break;
    }
    return QStringLiteral("unknown");
}

using TrayBody = std::function<CallResult(PageResources&, const CallContext&, TrayResource&, const Json&)>;

// Resolves "rid" to a tray of the calling document on each call, so the setters below need not
// handle a missing one.
ops::Operation on_tray(PageResources& resources, TrayBody body) {
    return [&resources, body = std::move(body)](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* tray = find_resource<TrayResource>(resources, context, *rid);
        if (!tray) return unknown(ResourceKind::Tray, *rid);
        return body(resources, context, *tray, args);
    };
}

CallResult set_tray_icon(PageResources& resources, const CallContext& context, TrayResource& tray, const Json& args) {
    auto icon = optional_argument<std::uint64_t>(args, "icon");
    if (!icon) return ops::invalid_argument(icon.error().description);
    QSystemTrayIcon* shown = tray.icon.get();
    if (!*icon) {
        // The application's own icon, which is not the page's to count.
        (void)give_icon(resources, context, tray, nullptr, [](const QIcon&) {});
        shown->setIcon(QApplication::windowIcon());
        return Json(nullptr);
    }
    auto* image = find_resource<ImageResource>(resources, context, **icon);
    if (!image) return unknown(ResourceKind::Image, **icon);
    // When the document has no room, the setter is not called and the tray goes on showing its
    // former icon.
    if (Status given = give_icon(resources, context, tray, &image->image,
                                 [shown](const QIcon& made) { shown->setIcon(made); });
        !given) {
        return failed(given.error().description);
    }
    return Json(nullptr);
}

CallResult set_tray_menu(PageResources& resources, const CallContext& context, TrayResource& tray, const Json& args) {
    auto menu = optional_argument<std::uint64_t>(args, "menu");
    if (!menu) return ops::invalid_argument(menu.error().description);
    if (!*menu) {
        // Two places hold the menu: this pointer is used for left clicks, and the icon's context
        // menu is the one Qt shows. They have to change together.
        tray.menu = nullptr;
        tray.icon->setContextMenu(nullptr);
        return Json(nullptr);
    }
    auto* found = find_resource<MenuResource>(resources, context, **menu);
    if (!found) return unknown(ResourceKind::Menu, **menu);
    tray.menu = found->menu.get();
    // Qt does not take ownership here; the MenuResource goes on owning the menu.
    tray.icon->setContextMenu(found->menu.get());
    return Json(nullptr);
}

void add_tray_operations(ops::OperationTable& table, PageResources& owner) {
    PageResources* r = &owner;
    table.add("tray.create", [r](const CallContext& context, const Json& args) -> CallResult {
        auto id = optional_argument<std::string>(args, "id");
        if (!id) return ops::invalid_argument(id.error().description);
        auto tooltip = optional_argument<std::string>(args, "tooltip");
        if (!tooltip) return ops::invalid_argument(tooltip.error().description);
        auto title = optional_argument<std::string>(args, "title");
        if (!title) return ops::invalid_argument(title.error().description);
        auto visible = optional_argument<bool>(args, "visible");
        if (!visible) return ops::invalid_argument(visible.error().description);
        auto left = optional_argument<bool>(args, "show_menu_on_left_click");
        if (!left) return ops::invalid_argument(left.error().description);
        // Compared only within the calling document, and only when the page chose an id. The list
        // of ids covers other kinds as well, for which the lookup gives null.
        if (*id) {
            for (std::uint64_t other : r->table().ids(context.document)) {
                auto* tray = find_resource<TrayResource>(*r, context, other);
                if (tray && tray->id == **id) return ops::invalid_argument("this page already has a tray icon \"" + **id + "\"");
            }
        }
        // Kept outside the table until icon and menu are accepted. A refusal below destroys it
        // before it was ever shown or numbered.
        auto resource = std::make_unique<TrayResource>();
        TrayResource& tray = *resource;
        // Without an icon of its own it shows the application's.
        tray.icon->setIcon(QApplication::windowIcon());
        if (CallResult icon = set_tray_icon(*r, context, tray, args); !icon.ok()) return icon;
        if (CallResult menu = set_tray_menu(*r, context, tray, args); !menu.ok()) return menu;
        if (*tooltip) tray.icon->setToolTip(to_qstring(**tooltip));
        if (*title) tray.title = **title;
        tray.menu_on_left_click = left->value_or(false);
        auto rid = r->table().add(context.document, std::move(resource));
        if (!rid) return failed(rid.error().description);
        // The move left `resource` empty, so the tray is fetched by its new number. The click
        // handler keeps this pointer.
        auto* stored = find_resource<TrayResource>(*r, context, *rid);
        // The default id needs the number, which is why it is set only now: number 12 gives
        // "tray-12".
        stored->id = id->value_or("tray-" + std::to_string(*rid));
        // The tray owns the icon, and the icon is sender and context of this connection, so the
        // connection ends when the tray is destroyed and the captured pointer goes with it. The
        // document is copied, as the call's context is gone when a click arrives.
        QObject::connect(stored->icon.get(), &QSystemTrayIcon::activated, stored->icon.get(),
                         [stored, emit = r->host().emit, document = std::string(context.document), rid = *rid](
                             QSystemTrayIcon::ActivationReason reason) {
                             // Opens the menu for a left click only, and only if the page asked
                             // for it and the menu still exists. The event is sent in each case,
                             // also when a menu was opened.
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
        // The first tray of this document whose id matches exactly; null, not an error, when there
        // is none.
        for (std::uint64_t rid : r->table().ids(context.document)) {
            auto* tray = find_resource<TrayResource>(*r, context, rid);
            if (tray && tray->id == *id) return Json(rid);
        }
        return Json(nullptr);
    });
    table.add("tray.remove", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        // Tests the kind before closing, so the number of a menu or an image cannot be closed
        // through this operation.
        if (!find_resource<TrayResource>(*r, context, *rid)) return unknown(ResourceKind::Tray, *rid);
        (void)r->table().close(context.document, *rid);
        return Json(nullptr);
    });
    table.add("tray.set_icon", on_tray(*r, set_tray_icon));
    table.add("tray.set_menu", on_tray(*r, set_tray_menu));
    table.add("tray.set_icon_as_template", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                          const Json& args) -> CallResult {
                  auto flag = flag_argument(args, "template");
                  if (!flag) return ops::invalid_argument(flag.error().description);
                  tray.icon_as_template = *flag;  // a macOS notion; kept, and used nowhere else
                  return Json(nullptr);
              }));
    table.add("tray.set_show_menu_on_left_click", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                                 const Json& args) -> CallResult {
                  auto flag = flag_argument(args, "show");
                  if (!flag) return ops::invalid_argument(flag.error().description);
                  tray.menu_on_left_click = *flag;
                  return Json(nullptr);
              }));
    table.add("tray.set_temp_dir_path", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                       const Json& args) -> CallResult {
                  auto path = optional_argument<std::string>(args, "path");
                  if (!path) return ops::invalid_argument(path.error().description);
                  // Tested only when a path was given; without one the stored folder becomes
                  // empty.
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
                  auto title = optional_argument<std::string>(args, "title");
                  if (!title) return ops::invalid_argument(title.error().description);
                  tray.title = title->value_or("");  // shown beside the icon on macOS only
                  return Json(nullptr);
              }));
    table.add("tray.set_tooltip", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                 const Json& args) -> CallResult {
                  auto tooltip = optional_argument<std::string>(args, "tooltip");
                  if (!tooltip) return ops::invalid_argument(tooltip.error().description);
                  // Null or absent clears the tooltip, so a page removes it with the operation
                  // that sets it.
                  tray.icon->setToolTip(to_qstring(tooltip->value_or("")));
                  return Json(nullptr);
              }));
    table.add("tray.set_visible", on_tray(*r, [](PageResources&, const CallContext&, TrayResource& tray,
                                                 const Json& args) -> CallResult {
                  auto visible = flag_argument(args, "visible");
                  if (!visible) return ops::invalid_argument(visible.error().description);
                  tray.icon->setVisible(*visible);
                  return Json(nullptr);
              }));
}

// ---------------------------------------------------------------- images and paths

void add_image_operations(ops::OperationTable& table, PageResources& owner) {
    PageResources* r = &owner;
    table.add("image.from_rgba", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rgba = ops::rgba_image_argument(args);
        if (!rgba) return ops::invalid_argument(rgba.error().description);
        // The pixels are copied out of the argument, so the kept image does not depend on it.
        return keep_image(*r, context, to_qimage(*rgba));
    });
    table.add("image.from_bytes", [r](const CallContext& context, const Json& args) -> CallResult {
        // The bound here is on the encoded bytes. The size in pixels is checked separately in
        // decode_image, as a small file can unfold into a very large image.
        auto bytes = ops::byte_array_argument(args, "bytes", ops::MAX_ENCODED_IMAGE_BYTES);
        if (!bytes) return ops::invalid_argument(bytes.error().description);
        auto image = decode_image(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                             static_cast<qsizetype>(bytes->size())));
        // The variant holds either an error or the pixels, so the error has to be ruled out before
        // std::get takes the image.
        if (auto* refused = std::get_if<CallError>(&image)) return *refused;
        return keep_image(*r, context, std::get<QImage>(std::move(image)));
    });
    table.add("image.from_path", [r](const CallContext& context, const Json& args) -> CallResult {
        auto path = ops::text_argument(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        // The identifier determines which folders count as the application's own, so it comes from
        // the host and not from the page.
        auto image = read_image_file(*path, QString::fromStdString(r->host().identifier));
        if (auto* refused = std::get_if<CallError>(&image)) return *refused;
        return keep_image(*r, context, std::get<QImage>(std::move(image)));
    });
    table.add("image.rgba", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* image = find_resource<ImageResource>(*r, context, *rid);
        if (!image) return unknown(ResourceKind::Image, *rid);
        const QImage& pixels = image->image;
        // Multiplied in 64 bits, since the product of two int values could overflow. The limit
        // exists because each pixel becomes four separate JSON numbers.
        if (static_cast<std::uint64_t>(pixels.width()) * static_cast<std::uint64_t>(pixels.height()) >
            ops::MAX_READ_BACK_PIXELS) {
            return failed("the image is too large to read back: at most " +
                          std::to_string(ops::MAX_READ_BACK_PIXELS) + " pixels");
        }
        Json bytes = Json::array();
        // Goes row by row through constScanLine and pushes red, green, blue and alpha for each
        // pixel, from the top left. An image of 2 by 2 gives 16 numbers.
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* line = pixels.constScanLine(y);
            for (int x = 0; x < pixels.width() * 4; ++x) bytes.push_back(line[x]);
        }
        return bytes;
    });
    table.add("image.size", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        auto* image = find_resource<ImageResource>(*r, context, *rid);
        if (!image) return unknown(ResourceKind::Image, *rid);
        return Json{{"width", image->image.width()}, {"height", image->image.height()}};
    });
    table.add("resource.close", [r](const CallContext& context, const Json& args) -> CallResult {
        auto rid = number_argument(args, "rid");
        if (!rid) return ops::invalid_argument(rid.error().description);
        // Works for a resource of whatever kind, but only for one the calling document holds.
        if (!r->table().close(context.document, *rid)) return failed("this page has no resource numbered " + std::to_string(*rid));
        r->refresh_menu_bars();
        return Json(nullptr);
    });
}

void add_path_operations(ops::OperationTable& table, const std::string& identifier) {
    const ops::PathStyle style = ops::native_path_style();
    // Makes an operation from a function that takes one path and the platform's style and returns
    // a text. Operations with more arguments or another result type are written out below.
    const auto one = [style](std::string (*operation)(std::string_view, ops::PathStyle)) {
        return [style, operation](const CallContext&, const Json& args) -> CallResult {
            auto path = ops::text_argument(args, "path");
            if (!path) return ops::invalid_argument(path.error().description);
            return Json(operation(*path, style));
        };
    };
    table.add("path.resolve_directory", [identifier, style](const CallContext&, const Json& args) -> CallResult {
        auto name = ops::text_argument(args, "directory");
        if (!name) return ops::invalid_argument(name.error().description);
        const auto directory = ops::parse_base_directory(*name);
        if (!directory) return ops::invalid_argument("\"" + *name + "\" is not a base folder");
        auto path = optional_argument<std::string>(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        const QString folder = base_folder(*directory, QString::fromStdString(identifier));
        // Checked before joining: an empty folder would leave the page with a path that does not
        // start at the folder it asked for.
        if (folder.isEmpty()) return failed("this platform has no such folder");
        // An absent "path" is joined as an empty one, so the call then asks for the folder itself.
        // A path that path_under turns down is reported as a wrong argument.
        auto resolved = ops::path_under(native(folder), path->value_or(""), style);
        if (!resolved) return ops::invalid_argument(resolved.error().description);
        return Json(*resolved);
    });
    table.add("path.resolve", [style](const CallContext&, const Json& args) -> CallResult {
        auto paths = text_list_argument(args, "paths");
        if (!paths) return ops::invalid_argument(paths.error().description);
        // The current directory is read on each call and not when the operation is added, so a
        // later change of it counts.
        return Json(ops::resolve_paths(*paths, native(QDir::currentPath()), style));
    });
    table.add("path.normalize", one(ops::normalize_path));
    table.add("path.join", [style](const CallContext&, const Json& args) -> CallResult {
        auto paths = text_list_argument(args, "paths");
        if (!paths) return ops::invalid_argument(paths.error().description);
        return Json(ops::join_paths(*paths, style));
    });
    table.add("path.dirname", one(ops::path_dirname));
    table.add("path.basename", [style](const CallContext&, const Json& args) -> CallResult {
        auto path = ops::text_argument(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        auto ext = optional_argument<std::string>(args, "ext");
        if (!ext) return ops::invalid_argument(ext.error().description);
        std::string base = ops::path_basename(*path, style);
        // The extension goes only when something remains before it: "notes.txt" with ".txt" gives
        // "notes", but a file called ".txt" keeps its name. With ".md" the name "notes.txt" is
        // unchanged.
        if (*ext && !(*ext)->empty() && base.size() > (*ext)->size() && base.ends_with(**ext)) {
            base.resize(base.size() - (*ext)->size());
        }
        return Json(base);
    });
    table.add("path.extname", one(ops::path_extname));
    table.add("path.is_absolute", [style](const CallContext&, const Json& args) -> CallResult {
        auto path = ops::text_argument(args, "path");
        if (!path) return ops::invalid_argument(path.error().description);
        return Json(ops::path_is_absolute(*path, style));
    });
}

}  // namespace

// ---------------------------------------------------------------- PageResources

PageResources::PageResources(ResourceHost host) : host_(std::move(host)) {}

PageResources::~PageResources() = default;

// Each group adds its own names to the table. The first three keep a pointer or reference to this
// object in their operations, so it has to outlive the table's use of them; the path operations
// copy what they need.
void PageResources::add_operations(ops::OperationTable& table) {
    add_image_operations(table, *this);
    add_menu_operations(table, *this);
    add_tray_operations(table, *this);
    add_path_operations(table, host_.identifier);
}

void PageResources::release_document(std::string_view document) {
    // The choices naming this document go first, so that the refresh below no longer finds its
    // menus and falls back to another menu or the shell's bar.
    if (app_menu && app_menu->first == document) app_menu.reset();
    std::erase_if(window_menus, [&](const auto& entry) { return entry.second.first == document; });
    // The shell's menu bar back before the menus it showed are destroyed.
    refresh_menu_bars();
    table_.release_document(document);
}

void PageResources::refresh_menu_bars() {
    // Looks the menu up under the document that set it, which need not be the page in the window
    // being refreshed. Null when it has been closed since.
    const auto menu_of = [&](const std::string& owner, std::uint64_t rid) -> QMenu* {
        auto* menu = static_cast<MenuResource*>(table_.find(owner, rid, ResourceKind::Menu));
        return menu ? menu->menu.get() : nullptr;
    };
    for (const std::string& label : host_.window_labels()) {
        QtWindow* window = host_.find_window(label);
        if (!window) continue;
        QMenu* shown = nullptr;
        // The window's own menu comes first, then the application's, then the shell's bar. A
        // window menu that no longer exists counts as none, so such a window falls back to the
        // application's menu.
        if (auto it = window_menus.find(label); it != window_menus.end()) {
            shown = menu_of(it->second.first, it->second.second);
        }
        if (!shown && app_menu) shown = menu_of(app_menu->first, app_menu->second);
        // Remembers for each window whether a page's menu is on show. A label seen for the first
        // time starts as false, which means the shell's bar.
        bool& showing = showing_page_menu_[label];
        if (!shown && !showing) continue;  // the shell's own bar is already there
        // Also called when the same menu is already shown, so that entries added or removed since
        // appear in the bar. Null asks for the shell's own bar back, and the flag then turns
        // false, so the next refresh skips the window.
        host_.show_menu_bar(*window, shown);
        showing = shown != nullptr;
    }
}

}  // namespace orvanta::toolkit::qt
