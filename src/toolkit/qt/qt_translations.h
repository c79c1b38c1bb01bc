#pragma once
// Qt's own texts in the user's language: the engine's context menu and the titles of its
// dialogs (Qt WebEngine's catalogue), and the standard buttons and pickers those dialogs use
// (Qt's base catalogue). The engine's page texts (error pages, form messages, date pickers)
// follow the same locale by themselves, from its own locale files. Nothing in the shell
// chooses a locale: QLocale() is the user's, from the environment.

class QCoreApplication;

namespace orvanta::toolkit::qt {

// Installs every catalogue that exists for the user's locale, from Qt's translations folder
// (or a "translations" folder beside the executable, where a bundled Qt keeps them). A
// catalogue that is missing leaves those texts in English.
void load_qt_translations(QCoreApplication& app);

}  // namespace orvanta::toolkit::qt
