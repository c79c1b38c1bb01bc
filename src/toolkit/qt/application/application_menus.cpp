// The application's menu bars: the shell's own, built from the menu table with the toolkit's
// standard items, and a page's menu shown as a window's bar with its accelerators routed.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <functional>
#include <string>
#include <utility>

#include "menu/menu_model.h"
#include "toolkit/accelerator.h"
#include "toolkit/qt/engine/engine_settings.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/application/qt_application.h"
#include "toolkit/qt/window/qt_window.h"
#include "toolkit/qt/window/shell_texts.h"

namespace orvanta::toolkit::qt {

namespace {

// What the shell's menu bar is built for: its window, the bar itself, the page its edit
// items act on, and where its shortcuts are routed.
struct BarContext {
    QMainWindow* main;
    QMenuBar* bar;
    ShellPage* page;
    QString product;
    QObject* application;
    ShortcutRouter& shortcuts;
};

void route_accelerator(const BarContext& to, QAction* action, std::string_view accelerator, bool shown) {
    const auto chord = parse_accelerator(accelerator, IS_MACOS);
    const auto sequence = chord ? to_key_sequence(*chord) : std::nullopt;
    if (!sequence) return;
    if (shown) action->setShortcut(*sequence);
    to.shortcuts.add(*sequence, action, to.main, to.bar);
}

// An item of the menu table: its accelerator (and any second one) routed, its choice
// handed to `choose`.
void add_custom_item(QMenu& menu, const MenuEntry& entry, const BarContext& to,
                     const std::function<void(const std::string&)>& choose) {
    QAction* action = menu.addAction(menu_text(entry.label));
    route_accelerator(to, action, entry.accelerator, /*shown=*/true);
    QObject::connect(action, &QAction::triggered, action, [choose, id = entry.id] { choose(id); });
    // A second key has an action of its own, not shown, that follows the item's enabled state.
    for (const auto& extra : EXTRA_ACCELERATORS) {
        if (extra.id != entry.id) continue;
        auto* second = new QAction(action);
        second->setEnabled(action->isEnabled());
        QObject::connect(action, &QAction::enabledChanged, second, &QAction::setEnabled);
        route_accelerator(to, second, extra.accelerator, /*shown=*/false);
        QObject::connect(second, &QAction::triggered, second,
                         [choose, id = std::string(extra.command)] { choose(id); });
    }
}

// Like the table's labels, the standard items' read the same in every language; only the
// dialogs they open speak the user's.

void add_about(QMenu& menu, const BarContext& to, StandardItem) {
    QAction* action = menu.addAction(QStringLiteral("About %1").arg(to.product));
    action->setMenuRole(QAction::AboutRole);
    QObject::connect(action, &QAction::triggered, to.main, [main = to.main, product = to.product] {
        // The engine is named: its age is part of what the user runs.
        QMessageBox::about(main, texts::about_title(product),
                           QStringLiteral("%1 %2\n%3")
                               .arg(product, QApplication::applicationVersion(),
                                    texts::about_engine_line(QString::fromStdString(engine_description()))));
    });
}

void add_quit(QMenu& menu, const BarContext& to, StandardItem) {
    QAction* action = menu.addAction(QStringLiteral("Quit %1").arg(to.product));
    action->setShortcuts(QKeySequence::Quit);
    action->setMenuRole(QAction::QuitRole);
    QObject::connect(action, &QAction::triggered, to.application, &QApplication::closeAllWindows);
}

void add_close_window(QMenu& menu, const BarContext& to, StandardItem) {
    QAction* action = menu.addAction(QStringLiteral("Close Window"));
    action->setShortcuts(QKeySequence::Close);
    QObject::connect(action, &QAction::triggered, to.main, &QWidget::close);
}

struct EditItem {
    StandardItem item;
    const char* label;
    QWebEnginePage::WebAction web_action;
    QKeySequence::StandardKey keys;
};

constexpr EditItem EDIT_ITEMS[] = {
    {StandardItem::Cut, "Cut", QWebEnginePage::Cut, QKeySequence::Cut},
    {StandardItem::Copy, "Copy", QWebEnginePage::Copy, QKeySequence::Copy},
    {StandardItem::Paste, "Paste", QWebEnginePage::Paste, QKeySequence::Paste},
    {StandardItem::SelectAll, "Select All", QWebEnginePage::SelectAll, QKeySequence::SelectAll},
};

// An edit item acts on the window's page while that page lives.
void add_edit(QMenu& menu, const BarContext& to, StandardItem item) {
    for (const EditItem& edit : EDIT_ITEMS) {
        if (edit.item != item) continue;
        QAction* action = menu.addAction(QString::fromLatin1(edit.label));
        action->setShortcuts(edit.keys);
        QObject::connect(action, &QAction::triggered, to.main,
                         [target = QPointer<ShellPage>(to.page), web_action = edit.web_action] {
                             if (target) target->triggerAction(web_action);
                         });
    }
}

// Services, Hide, Hide Others and Show All are absent: only macOS has them, and there Qt
// puts them into the application menu itself.
constexpr std::pair<StandardItem, void (*)(QMenu&, const BarContext&, StandardItem)> STANDARD_ITEMS[] = {
    {StandardItem::About, add_about},   {StandardItem::Quit, add_quit},
    {StandardItem::CloseWindow, add_close_window},
    {StandardItem::Cut, add_edit},      {StandardItem::Copy, add_edit},
    {StandardItem::Paste, add_edit},    {StandardItem::SelectAll, add_edit},
};

void add_entry(QMenu& menu, const MenuEntry& entry, const BarContext& to,
               const std::function<void(const std::string&)>& choose) {
    switch (entry.kind) {
    case MenuEntry::Kind::Separator:
        menu.addSeparator();
        return;
    case MenuEntry::Kind::Custom:
        add_custom_item(menu, entry, to, choose);
        return;
    case MenuEntry::Kind::Standard:
        for (const auto& [item, add] : STANDARD_ITEMS) {
            if (item == entry.standard) add(menu, to, item);
        }
        return;
    }
}

}  // namespace

void QtApplication::show_menu_bar(QtWindow& window, QMenu* page_menu) {
    QMainWindow* main = window.widget();
    if (!main) return;
    if (!page_menu) {
        window.set_menu_bar(menu_ ? make_menu_bar(window) : new QMenuBar(main));
        return;
    }
    auto* bar = new QMenuBar(main);
    bar->addActions(page_menu->actions());
    // The page's accelerators, routed like the shell's while this bar is the window's.
    std::vector<const QMenu*> pending{page_menu};
    QSet<const QMenu*> seen;
    while (!pending.empty()) {
        const QMenu* menu = pending.back();
        pending.pop_back();
        if (seen.contains(menu)) continue;
        seen.insert(menu);
        for (QAction* action : menu->actions()) {
            if (action->menu()) pending.push_back(action->menu());
            if (!action->shortcut().isEmpty()) shortcuts_->add(action->shortcut(), action, main, bar);
        }
    }
    window.set_menu_bar(bar);
}

QMenuBar* QtApplication::make_menu_bar(QtWindow& window) {
    QMainWindow* main = window.widget();
    auto* bar = new QMenuBar(main);
    const BarContext context{main, bar, window.page(), QString::fromStdString(config_.product_name), qapp_.get(),
                             *shortcuts_};
    const auto choose = [this](const std::string& id) {
        for (const auto& handler : menu_handlers_) handler(*this, id);
    };
    const auto access_keys = menu_access_keys(*menu_);
    for (std::size_t i = 0; i < menu_->menus.size(); ++i) {
        const Menu& menu = menu_->menus[i];
        QMenu* qmenu = bar->addMenu(menu_title(menu.label, access_keys[i]));
        for (const MenuEntry& entry : menu.entries) add_entry(*qmenu, entry, context, choose);
    }
    return bar;
}

}  // namespace orvanta::toolkit::qt
