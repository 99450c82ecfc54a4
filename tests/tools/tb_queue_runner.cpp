// A download queue in a process of its own, as the application runs it
// between runs: it takes over what an earlier run stored, downloads, and
// stores the list as it changes. Tests kill it mid-transfer (SIGKILL) and
// start it again.
//
//     tb_queue_runner --settings DIR --folder DIR --api URL [--keep-list]
//                     [--add URL;ARTIST;TITLE;SIZE]... [--start-all] [--stream-limit N]
//
// It prints one line per event on stdout:
//     restored ROW STATUS BYTES   an entry taken over from the stored list
//     restored-count N           how many there were
//     stored BYTES               the list was written; BYTES of the first entry
//     stored-sequence N          and the media sequence number of its next HLS segment (-1: none)
//     status STATUS BYTES        the first entry changed its status
//     completed PATH             the first entry is complete (then it exits 0)
// and exits 1 when the first entry fails.
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsModel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QItemSelectionModel>
#include <QTextStream>

#include <cstdio>

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Settings folder."),
                                      QStringLiteral("dir"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Download folder."),
                                    QStringLiteral("dir"));
    const QCommandLineOption api(QStringLiteral("api"), QStringLiteral("API base address."),
                                 QStringLiteral("url"));
    const QCommandLineOption keepList(QStringLiteral("keep-list"),
                                      QStringLiteral("Keep the download list between runs."));
    const QCommandLineOption add(QStringLiteral("add"),
                                 QStringLiteral("Download a track: URL;ARTIST;TITLE;SIZE."),
                                 QStringLiteral("track"));
    const QCommandLineOption startAll(QStringLiteral("start-all"), QStringLiteral("Start every entry."));
    const QCommandLineOption streamLimit(QStringLiteral("stream-limit"), QStringLiteral("Stream Limit."),
                                         QStringLiteral("n"));
    parser.addOptions({settings, folder, api, keepList, add, startAll, streamLimit});
    parser.process(app);

    TestEnv::keepSettingsIn(parser.value(settings));
    TBSettings::registerDefaults();
    TBSettings::setValue(TBSettings::SaveDownloadsHistory, parser.isSet(keepList));
    if (parser.isSet(streamLimit)) {
        TBSettings::setValue(TBSettings::StreamLimit, parser.value(streamLimit).toInt());
    }
    TBTranslations::install(QLocale(QLocale::English));

    TBTestPlayer player{QUrl(parser.value(api))};
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    QItemSelectionModel selection(&model);
    queue.setSelectionModel(&selection);
    const QString downloads = parser.value(folder);
    queue.setDownloadsDirectory([downloads] { return downloads; });
    queue.setSizeProbeHandler([](const TBHeadResponse &, const QString &) {});

    queue.restoreStoredList();
    for (int row = 0; row < queue.downloads().size(); ++row) {
        const TBDownloadItem *item = queue.downloads().at(row);
        say(QStringLiteral("restored %1 %2 %3")
                .arg(row)
                .arg(int(item->status()))
                .arg(item->sizeDownloaded()));
    }
    say(QStringLiteral("restored-count %1").arg(queue.downloads().size()));

    int added = 0;
    for (const QString &track : parser.values(add)) {
        const QStringList parts = track.split(QLatin1Char(';'));
        if (parts.size() != 4) {
            say(QStringLiteral("bad --add"));
            return 2;
        }
        queue.addDownloadFromAudioItem(
            std::make_shared<TBAudioItem>(parts.at(1), parts.at(2), 187, 320, parts.at(3).toLongLong(),
                                          parts.at(0), QString::number(++added), QStringLiteral("1"), false));
    }
    if (parser.isSet(startAll)) {
        queue.startAllDownloads();
    }
    if (queue.downloads().isEmpty()) {
        return 0;
    }
    TBDownloadItem *item = queue.downloads().first();
    QObject::connect(&queue, &TBDownloadQueue::listStored, &app, [item] {
        say(QStringLiteral("stored %1").arg(item->sizeDownloaded()));
        say(QStringLiteral("stored-sequence %1").arg(item->resumeState().nextSequence));
    });
    DownloadStatus shown = item->status();
    say(QStringLiteral("status %1 %2").arg(int(shown)).arg(item->sizeDownloaded()));
    QObject::connect(&queue, &TBDownloadQueue::entryChanged, &app, [item, &shown] {
        if (item->status() == shown) {
            return;
        }
        shown = item->status();
        say(QStringLiteral("status %1 %2").arg(int(shown)).arg(item->sizeDownloaded()));
        if (shown == DownloadStatusCompleted) {
            say(QStringLiteral("completed %1").arg(item->localPath()));
            QCoreApplication::exit(0);
        } else if (shown == DownloadStatusInQueue || shown == DownloadStatusFileNotFound) {
            QCoreApplication::exit(1);
        }
    });
    return app.exec();
}
