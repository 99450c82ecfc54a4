#include "app/TBProgram.h"

#include "app/TBAppDelegate.h"
#include "app/TBMainWindow.h"
#include "core/TBConfiguration.h"
#include "core/TBTranslations.h"
#include "platform/TBMprisService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <clocale>
#include <cstdio>

int TBProgram::run(int &argc, char **argv, const WindowMade &windowMade) {
    QCoreApplication::setApplicationName(QStringLiteral("tunebox"));
    QCoreApplication::setOrganizationName(QStringLiteral("tunebox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TB_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tunebox, a music client for VK's audio."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Read the service configuration from <file> instead of the built-in one."),
        QStringLiteral("file"));
    parser.addOption(configOption);

    // Help and version are answered before any window system is touched, so
    // they work without a display. Arguments this parse does not know (the
    // window system's own, such as -platform) and --help-all, which lists the
    // window system's options too, are left to the full run below.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (parser.parse(arguments) && (parser.isSet(helpOption) || parser.isSet(versionOption))) {
        QCoreApplication core(argc, argv);
        parser.process(core); // prints the text and exits
    }

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tunebox"));
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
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

    QGuiApplication::setDesktopFileName(TBMprisService::desktopEntry);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tunebox.svg")));

    TBAppDelegate::initialize();
    TBMainWindow window;
    TBAppDelegate delegate(&window);
    if (windowMade)
        windowMade(window);
    // The window says when to quit: closing it may only send it to the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &TBMainWindow::quitRequested, &app, &QApplication::quit);
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &TBAppDelegate::aboutToQuit);
    window.startUp();
    delegate.finishStartUp();
    window.show();
    window.showTrayIcon();
    return app.exec();
}
