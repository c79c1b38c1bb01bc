// The floor for start-up and memory: the same Qt WebEngine, set up as the shell sets it up
// where it costs something (a persistent profile on disk, the same window and view size),
// and nothing else: no hooks, no scripts, no menu, no services. Usage: orvanta-floor URL

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta-floor URL\n");
        return 2;
    }
    const QString folder = QStringLiteral("orvanta-floor");
    auto* profile = new QWebEngineProfile(folder, &app);
    profile->setPersistentStoragePath(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(folder));
    profile->setCachePath(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(folder));

    int status = 0;
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Floor"));
        auto* view = new QWebEngineView(&window);
        auto* page = new QWebEnginePage(profile, view);
        view->setPage(page);
        window.setCentralWidget(view);
        window.resize(1280, 820);
        page->load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
        window.show();
        status = QApplication::exec();
    }
    delete profile;
    return status;
}
