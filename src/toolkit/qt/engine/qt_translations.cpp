#include "toolkit/qt/engine/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace orvanta::toolkit::qt {
namespace {

// Where the build puts the shell's compiled catalogues among the program's resources.
constexpr const char* OWN_CATALOGUES = ":/i18n";

bool install(QCoreApplication& app, const QLocale& locale, const QString& catalogue, const QStringList& folders) {
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        // Tries the locale's languages in the user's order, each with and without its region.
        if (translator->load(locale, catalogue, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            return true;
        }
    }
    delete translator;
    return false;
}

}  // namespace

void load_qt_translations(QCoreApplication& app) {
    const QLocale locale;
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        install(app, locale, catalogue, folders);
    }
    // Installed last, so searched first: a catalogue of Qt's that happens to hold one of the
    // shell's texts never speaks for the shell. English is the language of the sources: a
    // locale without a catalogue of ours sees them as written.
    install(app, locale, QStringLiteral("orvanta"), {QString::fromLatin1(OWN_CATALOGUES)});
}

}  // namespace orvanta::toolkit::qt
