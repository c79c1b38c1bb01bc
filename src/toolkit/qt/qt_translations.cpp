/*
 * Looks for each Qt catalogue in the listed folders in order and installs the first match, so Qt's
 * own folder wins over the one beside the executable.
 */
#include "toolkit/qt/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace orvanta::toolkit::qt {

void load_qt_translations(QCoreApplication& app) {
    const QLocale locale;
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        // The application is the parent because installTranslator() takes no ownership, and an
        // installed translator must outlive this function.
        auto* translator = new QTranslator(&app);
        bool loaded = false;
        for (const QString& folder : folders) {
            // Tries the locale's languages in the user's order, each with and without its region.
            if (translator->load(locale, catalogue, QStringLiteral("_"), folder)) {
                loaded = true;
                break;
            }
        }
        if (loaded && QCoreApplication::installTranslator(translator)) continue;
        // Reached when no folder had the catalogue or installing failed.
        delete translator;
    }
}

}  // namespace orvanta::toolkit::qt
