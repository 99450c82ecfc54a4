// Scrobbling in a process of its own, with the accounts and the listens its
// journal holds: the crash test kills it (SIGKILL) with listens waiting and
// starts it again.
//
//     tb_scrobble_runner --config FILE --journal FILE [--add N] [--until-empty]
//
// --add N plays N listens ("Artist i", "Title i", i = 1..N) at the start.
// It prints "waiting LASTFM LISTENBRAINZ" each time the numbers change, and
// with --until-empty exits 0 once nothing waits.
#include "core/TBConfiguration.h"
#include "core/TBServices.h"
#include "scrobble/TBScrobbler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Configuration."),
                                    QStringLiteral("file"));
    const QCommandLineOption journal(QStringLiteral("journal"), QStringLiteral("Journal."),
                                     QStringLiteral("file"));
    const QCommandLineOption add(QStringLiteral("add"), QStringLiteral("Listens to add."),
                                 QStringLiteral("n"));
    const QCommandLineOption untilEmpty(QStringLiteral("until-empty"),
                                        QStringLiteral("Exit once none waits."));
    parser.addOptions({config, journal, add, untilEmpty});
    parser.process(app);

    TBConfiguration configuration;
    const QString error = configuration.load(parser.value(config));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    TBServices services(configuration.apiBaseUrl());
    TBScrobbler scrobbler(&services, configuration, parser.value(journal));
    scrobbler.setWaits(20ms, 200ms);
    QString said;
    const auto report = [&] {
        const QString line = QStringLiteral("waiting %1 %2")
                                 .arg(scrobbler.waiting(TBScrobbler::LastFm))
                                 .arg(scrobbler.waiting(TBScrobbler::ListenBrainz));
        if (line != said) {
            said = line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        }
        if (parser.isSet(untilEmpty) && line == QLatin1String("waiting 0 0"))
            QCoreApplication::exit(0);
    };
    QObject::connect(&scrobbler, &TBScrobbler::changed, &app, report);
    const int count = parser.value(add).toInt();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 1; i <= count; ++i) {
        TBListen listen;
        listen.artist = QStringLiteral("Artist %1").arg(i);
        listen.title = QStringLiteral("Title %1").arg(i);
        listen.durationSeconds = 200;
        listen.startedAt = now - 3600 + i * 200;
        scrobbler.add(listen);
    }
    QTimer::singleShot(0, &app, report);
    return app.exec();
}
