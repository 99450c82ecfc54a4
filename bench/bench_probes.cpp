// Size probes of a long track list through our shared client (one at a time,
// as the search runs them) against curl sending the same HEAD requests one
// after another over one kept-alive connection. Both run against a local
// tunebox-sandbox started with --tracks 6000. A second figure runs the same
// probes with the results table sorted by bitrate, so that every answer moves
// its row in a shown table.
#include <QString>

#include "BenchHarness.h"
#include "BenchPlayer.h"
#include "BenchSignIn.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBPlayer.h"
#include "core/TBSettings.h"
#include "search/TBSearchController.h"
#include "ui/TBAlertView.h"
#include "ui/TBResultsModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
    TBSettings::registerDefaults();
    TBSettings::setValue(TBSettings::MyMusicLimit, 6000);
    TBSettings::setValue(TBSettings::FilterKbps, 0);

    // The sandbox, with the mp3 cache the tests share next to its binary.
    const QString sandboxBinary = QString::fromUtf8(TB_SANDBOX_BIN);
    const QString audioCache = QFileInfo(sandboxBinary).dir().filePath("../sandbox-audio-cache");
    QProcess sandbox;
    sandbox.setProcessChannelMode(QProcess::SeparateChannels);
    sandbox.start(sandboxBinary, {"--port", "0", "--data", dir.filePath("sandbox"), "--audio-cache",
                                  audioCache, "--tracks", "6000"});
    QString base;
    while (base.isEmpty() && sandbox.waitForReadyRead(300000))
        base = QString::fromUtf8(sandbox.readLine()).trimmed();
    if (!base.startsWith("http")) {
        Bench::err() << "the sandbox did not start: " << sandbox.readAllStandardError() << Qt::endl;
        return 1;
    }
    if (!TBConfiguration::shared().load(dir.filePath("sandbox/vkapi.json")).isEmpty())
        return 1;
    QString userId;
    const QString token = Bench::signIn(base, TBConfiguration::shared().appId(), &userId);
    if (token.isEmpty()) {
        Bench::err() << "sign-in failed" << Qt::endl;
        return 1;
    }

    BenchPlayer player;
    QList<QString> urls;

    // Our side: the whole search of the own list, timed from its decoded
    // answer to the last probe's answer; sorted by bitrate into a shown table
    // when asked.
    auto ourRun = [&](bool sortedTable = false) -> double {
        TBSettings::setValue(TBSettings::SortDescriptorColumn,
                             sortedTable ? QStringLiteral("kbps") : QStringLiteral("default"));
        TBSettings::setValue(TBSettings::SortDescriptorAscending, !sortedTable);
        TBNetworkManager network;
        player.setNetworkManager(&network);
        TBSearchController search(&player, &player);
        search.restoreSort();
        search.setSessionProvider([&] { return TBSearchController::Session{true, userId, token}; });
        TBResultsModel model(&search);
        QTableView view;
        if (sortedTable) {
            view.setModel(&model);
            model.attachHeader(view.horizontalHeader());
            view.resize(900, 600);
            view.show();
        }
        QElapsedTimer timer;
        int answered = 0;
        qsizetype expected = -1;
        QEventLoop loop;
        QObject::connect(&search, &TBSearchController::searchFinished, &loop, [&](bool ok) {
            timer.start();
            expected = ok ? search.unsortedResults().size() : 0;
            if (expected == 0)
                loop.quit();
        });
        QObject::connect(&search, &TBSearchController::probeFinished, &loop, [&] {
            if (++answered == expected)
                loop.quit();
        });
        search.startSearchWithPhrase(QString());
        loop.exec();
        const double ms = timer.nsecsElapsed() / 1e6;
        urls.clear();
        for (const TBAudioItemPtr &item : search.unsortedResults()) {
            if (item->size() <= 0)
                return -1;
            urls << item->url();
        }
        player.setNetworkManager(nullptr);
        return ms;
    };

    // curl's side: one invocation, the same addresses, HEAD each, in order.
    auto curlRun = [&]() -> double {
        QFile config(dir.filePath("curl.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return -1;
        QTextStream out(&config);
        out << "head\nsilent\n";
        for (const QString &url : urls)
            out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
        out.flush();
        config.close();
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("curl"), {"-K", config.fileName()});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return -1;
        return timer.nsecsElapsed() / 1e6;
    };

    // Once each before measuring (and the list of addresses for curl).
    if (ourRun() < 0 || urls.size() < 5000 || player.errors) {
        Bench::err() << "the search gave " << urls.size() << " probed tracks" << Qt::endl;
        return 1;
    }
    if (curlRun() < 0) {
        Bench::err() << "curl failed" << Qt::endl;
        return 1;
    }

    // Side by side, alternating, the median of each.
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < 3; ++run) {
        ours.push_back(ourRun());
        theirs.push_back(curlRun());
    }
    std::vector<double> sorted;
    for (int run = 0; run < 3; ++run)
        sorted.push_back(ourRun(true));
    const double oursMs = Bench::median(ours);
    const double curlMs = Bench::median(theirs);
    const double sortedMs = Bench::median(sorted);

    sandbox.terminate();
    sandbox.waitForFinished(5000);

    Bench::report("probes_count", urls.size());
    Bench::report("probes_ms", oursMs);
    Bench::report("curl_heads_ms", curlMs);
    Bench::report("probes_vs_curl_ratio", oursMs / curlMs);
    Bench::report("probes_kbps_sorted_ms", sortedMs);
    Bench::report("probes_kbps_sorted_vs_curl_ratio", sortedMs / curlMs);
    return 0;
}
