// Size probes of a long track list through our shared client (as the search
// runs them) against curl sending the same HEAD requests one after another
// over one kept-alive connection. Both run against a local tunebox-sandbox
// started with --tracks 6000. A second figure runs the same probes with the
// results table sorted by bitrate, so that every answer moves its row in a
// shown table.
//
// Then as on a real network, the sandbox adding 50 ms to every track-file
// answer: the whole list against curl with six HEADs at a time, and the time
// from the list shown (sorted by title, so that the rows on screen are spread
// over VK's order) to every row of the first screen showing its size; the
// same for a list of 6,000 HLS tracks from a second sandbox.
#include <QString>

#include "BenchHarness.h"
#include "BenchPlayer.h"
#include "BenchSignIn.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBSettings.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlertView.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsTableView.h"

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

namespace {

// Starts a sandbox of 6,000 tracks for the first user; its address.
QString startSandbox(QProcess &sandbox, const QString &data, const QStringList &extra = {}) {
    const QString sandboxBinary = QString::fromUtf8(TB_SANDBOX_BIN);
    const QString audioCache = QFileInfo(sandboxBinary).dir().filePath("../sandbox-audio-cache");
    sandbox.setProcessChannelMode(QProcess::SeparateChannels);
    sandbox.start(
        sandboxBinary,
        QStringList{"--port", "0", "--data", data, "--audio-cache", audioCache, "--tracks", "6000"} + extra);
    QString base;
    while (base.isEmpty() && sandbox.waitForReadyRead(600000))
        base = QString::fromUtf8(sandbox.readLine()).trimmed();
    if (!base.startsWith("http"))
        Bench::fail("the sandbox did not start: " + QString::fromUtf8(sandbox.readAllStandardError()));
    return base;
}

// Adds ms to every answer under path ("/audio/*") from now on.
void delayAnswers(const QString &base, const QString &path, int ms) {
    const QByteArray command =
        R"({"faults": [{"path": ")" + path.toUtf8() + R"(", "delay_ms": )" + QByteArray::number(ms) + "}]}";
    if (Bench::curl({"-s", "-f", "-d", QString::fromUtf8(command), base + "/__control"}).isEmpty())
        Bench::fail("the sandbox took no fault");
}

// The own list searched into a shown results table sorted by title, as the
// window wires it: ms from the list shown to every row of the first screen
// sized (its probes' answers applied).
double firstScreenSizedMs(BenchPlayer &player, const QString &userId, const QString &token) {
    TBSettings::setValue(TBSettings::SortDescriptorColumn, QStringLiteral("title"));
    TBSettings::setValue(TBSettings::SortDescriptorAscending, true);
    TBNetworkManager network;
    player.setNetworkManager(&network);
    double ms = -1;
    {
        TBSearchRequests search(&player);
        search.resultList()->restoreSort();
        search.setSessionProvider([&] { return TBSearchRequests::Session{true, userId, token}; });
        TBResultsModel model(search.resultList());
        TBResultsTableView view;
        view.setModel(&model);
        model.attachHeader(view.horizontalHeader());
        view.resize(900, 600);
        view.show();
        QObject::connect(&view, &TBResultsTableView::visibleRowsChanged, &search,
                         &TBSearchRequests::setVisibleRows);
        search.setVisibleRows(view.firstVisibleRow(), view.visibleRowCount());
        QElapsedTimer timer;
        QEventLoop loop;
        const auto firstScreenSized = [&] {
            const QList<TBAudioItemPtr> &rows = search.resultList()->results();
            const qsizetype end =
                qMin<qsizetype>(rows.size(), view.firstVisibleRow() + view.visibleRowCount());
            for (qsizetype row = view.firstVisibleRow(); row < end; ++row) {
                if (rows.at(row)->size() <= 0 || rows.at(row)->kbps() <= 0)
                    return false;
            }
            return end > 0;
        };
        QObject::connect(&search, &TBSearchRequests::searchFinished, &loop, [&](bool ok) {
            timer.start();
            if (!ok || search.resultList()->results().size() < 5000)
                loop.quit();
        });
        QObject::connect(search.resultList(), &TBResultList::probeFinished, &loop, [&] {
            if (timer.isValid() && firstScreenSized()) {
                ms = timer.nsecsElapsed() / 1e6;
                loop.quit();
            }
        });
        search.startSearchWithPhrase(QString());
        loop.exec();
    }
    // The probes still waiting go with the controller, those on their way with the client.
    player.setNetworkManager(nullptr);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
    TBSettings::registerDefaults();
    TBSettings::setValue(TBSettings::MyMusicLimit, 6000);
    TBSettings::setValue(TBSettings::FilterKbps, 0);

    // The sandbox, with the mp3 cache the tests share next to its binary.
    QProcess sandbox;
    const QString base = startSandbox(sandbox, dir.filePath("sandbox"));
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
        TBSearchRequests search(&player);
        search.resultList()->restoreSort();
        search.setSessionProvider([&] { return TBSearchRequests::Session{true, userId, token}; });
        TBResultsModel model(search.resultList());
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
        QObject::connect(&search, &TBSearchRequests::searchFinished, &loop, [&](bool ok) {
            timer.start();
            expected = ok ? search.resultList()->unsortedResults().size() : 0;
            if (expected == 0)
                loop.quit();
        });
        QObject::connect(search.resultList(), &TBResultList::probeFinished, &loop, [&] {
            if (++answered == expected)
                loop.quit();
        });
        search.startSearchWithPhrase(QString());
        loop.exec();
        const double ms = timer.nsecsElapsed() / 1e6;
        urls.clear();
        for (const TBAudioItemPtr &item : search.resultList()->unsortedResults()) {
            if (item->size() <= 0)
                return -1;
            urls << item->url();
        }
        player.setNetworkManager(nullptr);
        return ms;
    };

    // curl's side: one invocation, the same addresses, HEAD each, in order
    // (or six at a time).
    auto curlRun = [&](bool parallel = false) -> double {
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
        QStringList arguments{"-K", config.fileName()};
        if (parallel)
            arguments << "--parallel"
                      << "--parallel-max"
                      << "6";
        process.start(QStringLiteral("curl"), arguments);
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

    // 50 ms more for every track file's answer: the whole list, three rounds
    // (each some tens of seconds), then the first screen.
    delayAnswers(base, QStringLiteral("/audio/*"), 50);
    std::vector<double> delayedOurs;
    std::vector<double> delayedCurl;
    for (int run = 0; run < 3; ++run) {
        delayedOurs.push_back(ourRun());
        delayedCurl.push_back(curlRun(true));
    }
    std::vector<double> firstScreen;
    for (int run = 0; run < 5; ++run)
        firstScreen.push_back(firstScreenSizedMs(player, userId, token));
    sandbox.terminate();
    sandbox.waitForFinished(5000);

    QProcess hlsSandbox;
    const QString hlsBase = startSandbox(hlsSandbox, dir.filePath("hls"), {"--delivery", "hls"});
    if (!TBConfiguration::shared().load(dir.filePath("hls/vkapi.json")).isEmpty())
        return 1;
    const QString hlsToken = Bench::signIn(hlsBase, TBConfiguration::shared().appId(), &userId);
    delayAnswers(hlsBase, QStringLiteral("/hls/*"), 50);
    std::vector<double> firstScreenHls;
    for (int run = 0; run < 5; ++run)
        firstScreenHls.push_back(firstScreenSizedMs(player, userId, hlsToken));
    hlsSandbox.terminate();
    hlsSandbox.waitForFinished(5000);
    for (const std::vector<double> *runs : {&delayedOurs, &delayedCurl, &firstScreen, &firstScreenHls}) {
        if (std::any_of(runs->cbegin(), runs->cend(), [](double ms) { return ms < 0; }))
            Bench::fail("a delayed run did not finish");
    }

    Bench::report("probes_count", urls.size());
    Bench::report("probes_ms", oursMs);
    Bench::report("curl_heads_ms", curlMs);
    Bench::report("probes_vs_curl_ratio", oursMs / curlMs);
    Bench::report("probes_kbps_sorted_ms", sortedMs);
    Bench::report("probes_kbps_sorted_vs_curl_ratio", sortedMs / curlMs);
    Bench::report("probes_6000_delay50_ms", Bench::median(delayedOurs));
    Bench::report("curl_parallel6_heads_delay50_ms", Bench::median(delayedCurl));
    Bench::report("probes_6000_delay50_vs_curl_parallel6_ratio",
                  Bench::median(delayedOurs) / Bench::median(delayedCurl));
    Bench::report("visible_rows_sized_delay50_ms", Bench::median(firstScreen));
    Bench::report("visible_rows_sized_delay50_hls_ms", Bench::median(firstScreenHls));
    return 0;
}
