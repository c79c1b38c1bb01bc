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
#include <utility>

#include "menu/menu_model.h"
#include "toolkit/accelerator.h"
#include "toolkit/qt/engine/engine_settings.h"
#include "toolkit/qt/application/menu_support.h"
#include "toolkit/qt/application/qt_application.h"
#include "toolkit/qt/window/qt_window.h"
#include "toolkit/qt/window/shell_texts.h"

namespace orvanta::toolkit::qt {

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
    ShellPage* page = window.page();
    const QString product = QString::fromStdString(config_.product_name);

    for (const Menu& menu : menu_->menus) {
        QMenu* qmenu = bar->addMenu(menu_text(menu.label));
        for (const MenuEntry& entry : menu.entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                qmenu->addSeparator();
                break;
            case MenuEntry::Kind::Custom: {
                QAction* action = qmenu->addAction(menu_text(entry.label));
                if (auto chord = parse_accelerator(entry.accelerator, IS_MACOS)) {
                    if (auto sequence = to_key_sequence(*chord)) {
                        action->setShortcut(*sequence);
                        shortcuts_->add(*sequence, action, main, bar);
                    }
                }
                for (const auto& extra : EXTRA_ACCELERATORS) {
                    if (extra.id != entry.id) continue;
                    if (auto chord = parse_accelerator(extra.accelerator, IS_MACOS)) {
                        if (auto sequence = to_key_sequence(*chord)) shortcuts_->add(*sequence, action, main, bar);
                    }
                }
                QObject::connect(action, &QAction::triggered, action, [this, id = entry.id] {
                    for (const auto& handler : menu_handlers_) handler(*this, id);
                });
                break;
            }
            case MenuEntry::Kind::Standard: {
                // Like the table's labels, the standard items' read the same in every
                // language; only the dialogs they open speak the user's.
                QAction* action = nullptr;
                switch (entry.standard) {
                case StandardItem::About:
                    action = qmenu->addAction(QStringLiteral("About %1").arg(product));
                    action->setMenuRole(QAction::AboutRole);
                    QObject::connect(action, &QAction::triggered, main, [main, product] {
                        // The engine is named: its age is part of what the user runs.
                        QMessageBox::about(
                            main, texts::about_title(product),
                            QStringLiteral("%1 %2\n%3")
                                .arg(product, QApplication::applicationVersion(),
                                     texts::about_engine_line(QString::fromStdString(engine_description()))));
                    });
                    break;
                case StandardItem::Quit:
                    action = qmenu->addAction(QStringLiteral("Quit %1").arg(product));
                    action->setShortcuts(QKeySequence::Quit);
                    action->setMenuRole(QAction::QuitRole);
                    QObject::connect(action, &QAction::triggered, qapp_.get(), &QApplication::closeAllWindows);
                    break;
                case StandardItem::CloseWindow:
                    action = qmenu->addAction(QStringLiteral("Close Window"));
                    action->setShortcuts(QKeySequence::Close);
                    QObject::connect(action, &QAction::triggered, main, &QWidget::close);
                    break;
                case StandardItem::Cut:
                case StandardItem::Copy:
                case StandardItem::Paste:
                case StandardItem::SelectAll: {
                    static const std::pair<QWebEnginePage::WebAction, QKeySequence::StandardKey> edits[] = {
                        {QWebEnginePage::Cut, QKeySequence::Cut},
                        {QWebEnginePage::Copy, QKeySequence::Copy},
                        {QWebEnginePage::Paste, QKeySequence::Paste},
                        {QWebEnginePage::SelectAll, QKeySequence::SelectAll},
                    };
                    static const char* const names[] = {"Cut", "Copy", "Paste", "Select All"};
                    const auto index = static_cast<std::size_t>(entry.standard) -
                                       static_cast<std::size_t>(StandardItem::Cut);
                    action = qmenu->addAction(QString::fromLatin1(names[index]));
                    action->setShortcuts(edits[index].second);
                    QPointer<ShellPage> target = page;
                    QObject::connect(action, &QAction::triggered, main, [target, web_action = edits[index].first] {
                        if (target) target->triggerAction(web_action);
                    });
                    break;
                }
                case StandardItem::Services:
                case StandardItem::Hide:
                case StandardItem::HideOthers:
                case StandardItem::ShowAll:
                    // Only macOS has these, and there Qt puts them into the application menu
                    // itself; elsewhere they are absent.
                    break;
                }
                (void)action;
                break;
            }
            }
        }
    }
    return bar;
}

}  // namespace orvanta::toolkit::qt
