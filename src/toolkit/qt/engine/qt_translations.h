#pragma once
// The user's language on the shell's screens: the shell's own words (its catalogue, built
// into the program from translations/), the engine's context menu and the titles of its
// dialogs (Qt WebEngine's catalogue), and the standard buttons and dialogs, the print dialog
// among them (Qt's base catalogue). The engine's page texts (error pages, form messages, date
// pickers) follow the same locale by themselves, from its own locale files. Nothing in the
// shell chooses a locale: QLocale() is the user's, from the environment.

class QCoreApplication;

namespace orvanta::toolkit::qt {

// Installs every catalogue that exists for the user's locale: the shell's own from the
// program, Qt's from its translations folder (or a "translations" folder beside the
// executable, where a bundled Qt keeps them). A catalogue that is missing leaves those
// texts in English.
void load_qt_translations(QCoreApplication& app);

}  // namespace orvanta::toolkit::qt
