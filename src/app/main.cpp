#include "app/TBAppDelegate.h"
#include "app/TBConfiguration.h"
#include "app/TBMainWindow.h"
#include "app/TBTranslations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <clocale>
#include <cstdio>

int main(int argc, char *argv[]) {
    // The sign-in page's web view needs contexts shared before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunebox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tunebox"));
    QApplication::setOrganizationName(QStringLiteral("tunebox"));
    QApplication::setApplicationVersion(QStringLiteral(TB_VERSION));
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tunebox, a music client for VK's audio."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Read the service configuration from <file> instead of the built-in one."),
        QStringLiteral("file"));
    parser.addOption(configOption);
    parser.process(app);
    // One configuration per run: a second --config would silently win.
    if (const QStringList given = parser.values(configOption); given.size() > 1) {
        std::fprintf(stderr, "tunebox: --config was given %d times (\"%s\"); give one configuration file.\n",
                     int(given.size()), qPrintable(given.join(QStringLiteral("\", \""))));
        return 2;
    }

    const QString configPath =
        parser.isSet(configOption) ? parser.value(configOption) : TBConfiguration::BuiltInPath;
    const QString configError = TBConfiguration::shared().load(configPath);
    if (!configError.isEmpty()) {
        std::fprintf(stderr, "tunebox: %s\n", qPrintable(configError));
        return 2;
    }

    TBTranslations::install();

    QGuiApplication::setDesktopFileName(QStringLiteral("tunebox"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tunebox.svg")));

    TBAppDelegate::initialize();
    TBMainWindow window;
    TBAppDelegate delegate(&window);
    QObject::connect(&window, &TBMainWindow::quitRequested, &app, &QApplication::quit);
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &TBAppDelegate::applicationWillTerminate);
    window.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    window.show();
    return app.exec();
}
