#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "fakes/fake_toolkit.h"
#include "menu/menu_commands.h"
#include "menu/menu_model.h"
#include "toolkit/accelerator.h"

namespace orvanta {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using fakes::RecordingDiagnostics;
using toolkit::Menu;
using toolkit::MenuBar;
using toolkit::MenuEntry;
using toolkit::StandardItem;

// ------------------------------------------------------------------- the model

// One row per entry, top to bottom, menus left to right; written out independently of the
// model, with the ellipsis as its UTF-8 bytes.
struct Row {
    const char* menu;
    MenuEntry::Kind kind;
    const char* id;
    const char* label;
    const char* accelerator;
    StandardItem standard;
};

// The product menu is labelled with the record's product name.
const std::string& product_name() { return testing::embedded_record().product_name; }

constexpr auto CUSTOM = MenuEntry::Kind::Custom;
constexpr auto SEPARATOR = MenuEntry::Kind::Separator;
constexpr auto STANDARD = MenuEntry::Kind::Standard;
constexpr auto NONE = StandardItem::About;  // unused for custom items and separators

TEST(MenuModel, MatchesTheMenuTable) {
    const std::string help = std::string(settings::PRODUCT_DOMAIN);
    const char* product = product_name().c_str();
    const Row rows[] = {
        {product, STANDARD, "", "", "", StandardItem::About},
        {product, SEPARATOR, "", "", "", NONE},
        {product, STANDARD, "", "", "", StandardItem::Services},
        {product, SEPARATOR, "", "", "", NONE},
        {product, STANDARD, "", "", "", StandardItem::Hide},
        {product, STANDARD, "", "", "", StandardItem::HideOthers},
        {product, STANDARD, "", "", "", StandardItem::ShowAll},
        {product, SEPARATOR, "", "", "", NONE},
        {product, STANDARD, "", "", "", StandardItem::Quit},
        {"File", CUSTOM, "file_new_project", "New Project", "", NONE},
        {"File", CUSTOM, "file_load_script", "Open Script\xE2\x80\xA6", "", NONE},
        {"File", SEPARATOR, "", "", "", NONE},
        {"File", CUSTOM, "file_print", "Print\xE2\x80\xA6", "CmdOrCtrl+P", NONE},
        {"File", SEPARATOR, "", "", "", NONE},
        {"File", STANDARD, "", "", "", StandardItem::CloseWindow},
        {"Edit", CUSTOM, "edit_undo", "Undo", "CmdOrCtrl+Z", NONE},
        {"Edit", CUSTOM, "edit_redo", "Redo", "CmdOrCtrl+Shift+Z", NONE},
        {"Edit", SEPARATOR, "", "", "", NONE},
        {"Edit", STANDARD, "", "", "", StandardItem::Cut},
        {"Edit", STANDARD, "", "", "", StandardItem::Copy},
        {"Edit", STANDARD, "", "", "", StandardItem::Paste},
        {"Edit", STANDARD, "", "", "", StandardItem::SelectAll},
        {"View", CUSTOM, "view_reload", "Reload", "CmdOrCtrl+R", NONE},
        {"View", SEPARATOR, "", "", "", NONE},
        {"View", CUSTOM, "view_fullscreen", "Enter Full Screen", "Ctrl+CmdOrCtrl+F", NONE},
        {"Help", CUSTOM, "help_website", help.c_str(), "", NONE},
    };
    MenuBar expected;
    for (const Row& row : rows) {
        if (expected.menus.empty() || expected.menus.back().label != row.menu) {
            expected.menus.push_back(Menu{row.menu, {}});
        }
        expected.menus.back().entries.push_back(MenuEntry{row.kind, row.id, row.label, row.accelerator, row.standard});
    }

    const MenuBar model = menu_model(product_name());
    ASSERT_EQ(model.menus.size(), expected.menus.size());
    for (std::size_t m = 0; m < expected.menus.size(); ++m) {
        SCOPED_TRACE(expected.menus[m].label);
        EXPECT_EQ(model.menus[m].label, expected.menus[m].label);
        ASSERT_EQ(model.menus[m].entries.size(), expected.menus[m].entries.size());
        for (std::size_t e = 0; e < expected.menus[m].entries.size(); ++e) {
            SCOPED_TRACE(e);
            EXPECT_TRUE(model.menus[m].entries[e] == expected.menus[m].entries[e])
                << "id '" << model.menus[m].entries[e].id << "' label '" << model.menus[m].entries[e].label << "'";
        }
    }
}

TEST(MenuModel, EllipsisIsOneCharacter) {
    const MenuBar model = menu_model(product_name());
    const std::vector<MenuEntry>& file = model.menus.at(1).entries;
    EXPECT_EQ(file.at(1).label, "Open Script\xE2\x80\xA6");
    EXPECT_EQ(file.at(3).label, "Print\xE2\x80\xA6");
    EXPECT_EQ(file.at(1).label.find("..."), std::string::npos);
    EXPECT_EQ(file.at(3).label.size(), std::string_view("Print").size() + 3);
}

// Each accelerator the menu shows parses, to Control+… here and Command+… on macOS.
TEST(MenuModel, EveryAcceleratorParses) {
    struct Case {
        const char* id;
        toolkit::KeyChord elsewhere;
        toolkit::KeyChord macos;
    };
    const Case cases[] = {
        {"file_print", {true, false, false, false, "P"}, {false, false, false, true, "P"}},
        {"edit_undo", {true, false, false, false, "Z"}, {false, false, false, true, "Z"}},
        {"edit_redo", {true, true, false, false, "Z"}, {false, true, false, true, "Z"}},
        {"view_reload", {true, false, false, false, "R"}, {false, false, false, true, "R"}},
        {"view_fullscreen", {true, false, false, false, "F"}, {true, false, false, true, "F"}},
    };
    const MenuBar model = menu_model(product_name());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const MenuEntry* item = nullptr;
        for (const Menu& menu : model.menus) {
            for (const MenuEntry& entry : menu.entries) {
                if (entry.kind == MenuEntry::Kind::Custom && entry.id == c.id) {
                    item = &entry;
                }
            }
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(toolkit::parse_accelerator(item->accelerator, false), c.elsewhere);
        EXPECT_EQ(toolkit::parse_accelerator(item->accelerator, true), c.macos);
    }
}

TEST(MenuModel, BuildGivesTheModel) {
    const Result<MenuBar> built = build_menu(product_name());
    ASSERT_TRUE(built.ok()) << built.error().description;
    EXPECT_TRUE(*built == menu_model(product_name()));
}

TEST(MenuModel, ValidationCatchesItemsThatCouldNeverWork) {
    MenuBar duplicated = menu_model(product_name());
    duplicated.menus.at(2).entries.push_back(MenuEntry::custom("file_print", "Print again"));
    const Status duplicate = validate_menu(duplicated);
    ASSERT_FALSE(duplicate.ok());
    EXPECT_NE(duplicate.error().description.find("file_print"), std::string::npos);

    MenuBar unknown = menu_model(product_name());
    unknown.menus.at(3).entries.push_back(MenuEntry::custom("view_zoom", "Zoom"));
    const Status no_command = validate_menu(unknown);
    ASSERT_FALSE(no_command.ok());
    EXPECT_NE(no_command.error().description.find("view_zoom"), std::string::npos);

    // An accelerator the toolkit cannot parse is not a fault of the menu.
    MenuBar odd_accelerator = menu_model(product_name());
    odd_accelerator.menus.at(3).entries.at(0).accelerator = "Hyper+R";
    EXPECT_TRUE(validate_menu(odd_accelerator).ok());
}

TEST(MenuModel, AccessKeysAreTheFirstLetterNoMenuToTheLeftTook) {
    // The shell's own bar: the first letter of each word, as Alt+O, F, E, V, H.
    const MenuBar model = menu_model("Orvanta");
    const std::vector<std::optional<std::size_t>> shell_keys{0, 0, 0, 0, 0};
    EXPECT_EQ(menu_access_keys(model), shell_keys);

    struct Case {
        std::vector<std::string> labels;
        std::vector<std::optional<std::size_t>> keys;
    };
    const Case cases[] = {
        // a product named like a menu leaves that menu its next free letter, whatever the case
        {{"Fable", "File", "Edit"}, {0, 1, 0}},
        {{"file", "FILE"}, {0, 1}},
        // what is not an ASCII letter is passed over; "Ü" is two bytes
        {{"\xc3\x9c" "ber", "1 & 2 Go"}, {2, 6}},
        // nothing left to take
        {{"ab", "ba", "Ab", ""}, {0, 0, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.front());
        MenuBar bar;
        for (const std::string& label : c.labels) bar.menus.push_back(Menu{label, {}});
        EXPECT_EQ(menu_access_keys(bar), c.keys);
    }
}

// ------------------------------------------------------------------- the commands

struct Effects {
    std::vector<std::string> navigations;
    std::vector<std::string> scripts;
    std::vector<bool> fullscreen_requests;
    std::vector<std::string> opened;
};

class MenuCommands : public ::testing::Test {
protected:
    MenuCommands() { app.add_window(main_window); }

    Effects effects() const {
        return {main_window.view.navigated_hrefs(), main_window.view.scripts, main_window.fullscreen_requests,
                app.opener_service.opened};
    }
    void expect_nothing_happened() const {
        const Effects seen = effects();
        EXPECT_TRUE(seen.navigations.empty());
        EXPECT_TRUE(seen.scripts.empty());
        EXPECT_TRUE(seen.fullscreen_requests.empty());
        EXPECT_TRUE(seen.opened.empty());
        EXPECT_EQ(main_window.view.prints, 0);
        EXPECT_TRUE(diagnostics.lines.empty());
    }

    FakeApplication app;
    FakeWindow main_window;
    RecordingDiagnostics diagnostics;
};

TEST(MenuCommandTable, EachIdentifierRunsExactlyItsCommand) {
    struct Case {
        const char* id;
        Effects expected;
    };
    const std::string origin(settings::APP_ORIGIN);
    const Case cases[] = {
        {"file_new_project", {{origin + "/projeler"}, {}, {}, {}}},
        {"file_load_script", {{origin + "/"}, {}, {}, {}}},
        {"file_print", {{}, {"window.print()"}, {}, {}}},
        {"edit_undo", {{}, {std::string(EDIT_UNDO_SCRIPT)}, {}, {}}},
        {"edit_redo", {{}, {std::string(EDIT_REDO_SCRIPT)}, {}, {}}},
        {"edit_redo_control_y", {{}, {std::string(EDIT_REDO_SCRIPT)}, {}, {}}},
        {"view_reload", {{}, {"window.location.reload()"}, {}, {}}},
        {"view_fullscreen", {{}, {}, {true}, {}}},
        // The origin itself, not the domain the item shows.
        {"help_website", {{}, {}, {}, {"https://app.orvanta.com"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FakeApplication app;
        FakeWindow main_window;
        app.add_window(main_window);
        RecordingDiagnostics diagnostics;

        handle_menu_command(app, diagnostics, c.id);

        EXPECT_EQ(main_window.view.navigated_hrefs(), c.expected.navigations);
        EXPECT_EQ(main_window.view.scripts, c.expected.scripts);
        EXPECT_EQ(main_window.fullscreen_requests, c.expected.fullscreen_requests);
        EXPECT_EQ(app.opener_service.opened, c.expected.opened);
        // Print goes through the page's window.print, never straight to native printing.
        EXPECT_EQ(main_window.view.prints, 0);
        // Undo's and Redo's key press waits for the page's answer.
        EXPECT_TRUE(main_window.view.key_presses.empty());
        EXPECT_TRUE(diagnostics.lines.empty());
    }
}

// Undo and Redo: the page's answer to the synthetic event decides whether the user's key press
// follows, and it follows once, as the key the user chose (Control+Y with Redo's in reserve).
TEST(MenuEditKeys, TheKeyPressFollowsOnlyAnUnclaimedEventAndOnlyOnce) {
    using Presses = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* id;
        bool answer;
        Presses expected;
    };
    const Case cases[] = {
        {"edit_undo", true, {{"CmdOrCtrl+Z", ""}}},
        {"edit_redo", true, {{"CmdOrCtrl+Shift+Z", ""}}},
        {"edit_redo_control_y", true, {{"CmdOrCtrl+Y", "CmdOrCtrl+Shift+Z"}}},
        // claimed by the application, or the focus in a frame of another origin
        {"edit_undo", false, {}},
        {"edit_redo", false, {}},
        {"edit_redo_control_y", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.answer ? " unclaimed" : " claimed"));
        FakeApplication app;
        FakeWindow main_window;
        app.add_window(main_window);
        RecordingDiagnostics diagnostics;

        handle_menu_command(app, diagnostics, c.id);
        ASSERT_EQ(main_window.view.pending_answers.size(), 1U);
        main_window.view.pending_answers.front()(c.answer);

        EXPECT_EQ(main_window.view.key_presses, c.expected);
        EXPECT_TRUE(diagnostics.lines.empty());
    }
}

TEST(MenuEditKeys, AnAnswerAfterTheMainWindowWentPressesNothing) {
    FakeApplication app;
    FakeWindow main_window;
    app.add_window(main_window);
    RecordingDiagnostics diagnostics;
    handle_menu_command(app, diagnostics, "edit_undo");
    ASSERT_EQ(main_window.view.pending_answers.size(), 1U);

    app.windows.erase("main");
    main_window.view.pending_answers.front()(true);

    EXPECT_TRUE(main_window.view.key_presses.empty());
}

// A second key runs a command of its own; one the table lacks would do nothing at all.
TEST(MenuEditKeys, EverySecondKeyAndEditKeyHasItsCommand) {
    for (const auto& extra : EXTRA_ACCELERATORS) {
        SCOPED_TRACE(extra.accelerator);
        const MenuCommand* command = find_menu_command(extra.command);
        ASSERT_NE(command, nullptr);
        EXPECT_NE(extra.command, extra.id);
    }
    for (const EditKeyCommand& edit : EDIT_KEY_COMMANDS) {
        SCOPED_TRACE(edit.id);
        const MenuCommand* command = find_menu_command(edit.id);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->action, MenuAction::EditKey);
        EXPECT_TRUE(toolkit::parse_accelerator(edit.key, false).has_value());
        EXPECT_TRUE(edit.if_unhandled.empty() || toolkit::parse_accelerator(edit.if_unhandled, false).has_value());
    }
}

TEST_F(MenuCommands, NearMissIdentifiersDoNothing) {
    const std::string near_misses[] = {
        "File_print", "FILE_PRINT", "file_prin", "file_printt", "file_print ", " file_print", "file-print",
        "help_websitE", "view_fullscreen\n", std::string("view_fullscreen\0", 16), "edit_undo\t",
        "", "about", "quit", "close_window", "copy",
    };
    for (const std::string& id : near_misses) {
        handle_menu_command(app, diagnostics, id);
    }
    expect_nothing_happened();
}

TEST_F(MenuCommands, WithoutMainWindowNothingHappens) {
    FakeApplication without_main;
    FakeWindow other("Main");
    without_main.add_window(other);

    for (const MenuCommand& command : MENU_COMMANDS) {
        handle_menu_command(without_main, diagnostics, command.id);
    }

    EXPECT_TRUE(other.view.navigations.empty());
    EXPECT_TRUE(other.view.scripts.empty());
    EXPECT_TRUE(other.fullscreen_requests.empty());
    EXPECT_TRUE(without_main.opener_service.opened.empty());  // help_website included
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST_F(MenuCommands, FullScreenTwiceComesBack) {
    handle_menu_command(app, diagnostics, "view_fullscreen");
    EXPECT_TRUE(main_window.fullscreen);
    handle_menu_command(app, diagnostics, "view_fullscreen");
    EXPECT_FALSE(main_window.fullscreen);
    EXPECT_EQ(main_window.fullscreen_requests, (std::vector<bool>{true, false}));

    // The state is read each time, not remembered: a window made full screen elsewhere leaves it.
    main_window.fullscreen = true;
    handle_menu_command(app, diagnostics, "view_fullscreen");
    EXPECT_FALSE(main_window.fullscreen);
}

TEST_F(MenuCommands, UnreadableFullScreenStateChangesNothing) {
    main_window.fullscreen_read_failure = "no native window yet";
    handle_menu_command(app, diagnostics, "view_fullscreen");
    expect_nothing_happened();
}

// Every command fails underneath; the menu stays silent and tries nothing twice.
TEST_F(MenuCommands, FailuresProduceNoOutput) {
    main_window.view.navigate_failure = "navigation failed";
    main_window.view.script_failure = "no page";
    main_window.fullscreen_set_failure = "refused by the window manager";
    app.opener_service.open_failure = "no default browser";

    for (const MenuCommand& command : MENU_COMMANDS) {
        handle_menu_command(app, diagnostics, command.id);
    }

    EXPECT_TRUE(diagnostics.lines.empty());
    EXPECT_EQ(main_window.view.navigations.size(), 2u);
    EXPECT_EQ(main_window.view.scripts.size(), 5u);  // print, reload, undo, redo, Control+Y
    EXPECT_TRUE(main_window.view.key_presses.empty());
    EXPECT_EQ(main_window.fullscreen_requests, std::vector<bool>{true});
    EXPECT_FALSE(main_window.fullscreen);
    EXPECT_EQ(app.opener_service.opened.size(), 1u);
}

}  // namespace
}  // namespace orvanta
