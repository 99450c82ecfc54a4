#include "app/TBProgram.h"

#include "app/TBAppDelegate.h"
#include "app/TBCommandLine.h"
#include "app/TBMainWindow.h"
#include "core/TBConfiguration.h"
#include "core/TBHeapPolicy.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "platform/TBMprisService.h"
#include "platform/TBSingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// While the application object connects to the window system: Qt ends a run
// that finds no display with a fatal message (and an abort, exit code 134);
// say what is missing instead, and end like any other unusable start.
QtMessageHandler s_outerHandler = nullptr;

void windowSystemMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtFatalMsg) {
        s_outerHandler(type, context, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "tunebox: no display to open a window on (DISPLAY is \"%s\", WAYLAND_DISPLAY is \"%s\"). "
                 "Start Tunebox in a desktop session, or under xvfb-run.\n",
                 display.constData(), wayland.constData());
    std::_Exit(2);
}

// The window system's options that take a value, so that the first reading
// of the command line, made before the application object takes them away,
// does not read their values as links.
void addWindowSystemOptions(QCommandLineParser &parser) {
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
          "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

int TBProgram::run(int &argc, char **argv, const WindowMade &windowMade) {
    // Before any thread, so that each one's allocations follow it.
    TBHeapPolicy::apply();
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
    TBCommandLine commandLine(parser);
    // The window system's options are written with one dash ("-platform").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addWindowSystemOptions(parser);

    // Help, version and unknown options are answered before any window
    // system is touched, so they work without a display; --help-all, which
    // lists the window system's options too, is left to the full run below.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool parsed = parser.parse(arguments);
    if (!parsed || parser.isSet(helpOption) || parser.isSet(versionOption)) {
        QCoreApplication core(argc, argv);
        parser.process(core); // prints the text (or what is wrong) and exits
    }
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
    if (!commandLine.read(TBConfiguration::shared())) {
        std::fprintf(stderr, "tunebox: %s\n", qPrintable(commandLine.error()));
        return 2;
    }

    // A Tunebox that already runs on these settings takes the requests and
    // comes to the front; this start needs no display for that.
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    TBSingleInstance instance(TBSettings::fileName());
    if (!helpAll && !instance.claim()) {
        QCoreApplication core(argc, argv);
        if (instance.forward(commandLine.requests()))
            return 0;
        std::fprintf(stderr, "tunebox: a running Tunebox holds %s but does not answer.\n",
                     qPrintable(instance.lockFileName()));
        return 1;
    }

    s_outerHandler = qInstallMessageHandler(windowSystemMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(s_outerHandler);
    QApplication::setApplicationDisplayName(QStringLiteral("Tunebox"));
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    parser.process(app);

    TBTranslations::install();

    QGuiApplication::setDesktopFileName(TBMprisService::desktopEntry);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tunebox.svg")));

    TBAppDelegate::initialize();
    TBMainWindow window;
    TBAppDelegate delegate(&window);
    if (windowMade)
        windowMade(window);
    instance.listen();
    QObject::connect(
        &instance, &TBSingleInstance::commandLineReceived, &window, [&window](const QStringList &requests) {
            QCommandLineParser forwardedParser;
            TBCommandLine forwarded(forwardedParser);
            if (forwardedParser.parse(QStringList{QCoreApplication::applicationName()} + requests) &&
                forwarded.read(TBConfiguration::shared()))
                forwarded.applyTo(window);
            window.bringToFront();
        });
    // The window says when to quit: closing it may only send it to the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &TBMainWindow::quitRequested, &app, &QApplication::quit);
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &TBAppDelegate::aboutToQuit);
    window.startUp();
    delegate.finishStartUp();
    window.show();
    window.showTrayIcon();
    commandLine.applyTo(window);
    return app.exec();
}
