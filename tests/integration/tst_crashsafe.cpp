#include "TBDownloadsFixture.h"
#include "TBSandbox.h"
#include "TBTagProbe.h"
#include "TBTestPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBErrorCatalogue.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBAlertView.h"
#include "ui/TBDownloadsModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

namespace {

// The upper limit of a wait, not a delay: the waits end as soon as their condition holds.
constexpr int kTimeoutMs = 60000;
// Both tests check that this file is over 4 MiB, so it cannot fit on the 2 MiB disk and is long
// enough to be interrupted.
const QString kTrack = QStringLiteral("/audio/1002_20003.mp3");

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// bytes.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fault of the track files' GETs, on every one.
QJsonObject everyGet(const QJsonObject &effect) {
    // The path and method are set last, so they win over the same keys in effect. An empty effect
    // gives a rule that only matches.
    QJsonObject rule = effect;
    rule.insert("path", "/audio/*");
    rule.insert("method", "GET");
    return rule;
}

// tb_queue_runner: a download queue in a process of its own, with the lines
// it printed so far.
class Runner {
public:
    Runner(const QString &settings, const QString &folder, const QUrl &api, bool keepList,
           const QStringList &extra) {
        QStringList args{"--settings", settings, "--folder", folder, "--api", api.toString()};
        if (keepList) {
            args << "--keep-list";
        }
        // The child's error output goes straight to the test's own, which leaves standard output
        // to lines().
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TB_QUEUE_RUNNER_BIN), args + extra);
    }
    // A failed check returns from the test early, so the child may still be running here and has
    // to be killed and waited for.
    ~Runner() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Every line so far (read on each call).
    const QStringList &lines() {
        // A line still being written stays in the process's buffer until its newline arrives, so
        // half a number is never parsed.
        while (m_process.canReadLine()) {
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        }
        return m_lines;
    }
    // The number after the last line starting with prefix, or -1.
    qint64 last(const QString &prefix) {
        const QStringList all = lines();
        // Searched from the end, so the newest report wins: after "stored 500" and "stored 900"
        // the result for "stored" is 900. The space added to the prefix keeps longer words from
        // matching.
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (it->startsWith(prefix + QLatin1Char(' '))) {
                return it->section(QLatin1Char(' '), -1).toLongLong();
            }
        }
        return -1;
    }
    bool has(const QString &line) { return lines().contains(line); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

// Downloads that live through a crash and through a full disk.
class TestCrashSafe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void killedMidTransfer_data();
    void killedMidTransfer();
    void killedMidHls();
    void queuedEntriesAfterACrash();
    void fullDiskPausesAndResumes();
    void fullDiskDuringTheTags();

private:
    TBSandbox m_sandbox;
};

void TestCrashSafe::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBTranslations::install(QLocale(QLocale::English));
    // Even track ids of the demo user are delivered as HLS.
    QVERIFY(m_sandbox.start({"--delivery", "mixed"}));
}

void TestCrashSafe::init() {
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
}

void TestCrashSafe::killedMidTransfer_data() {
    QTest::addColumn<bool>("keepList");
    QTest::addColumn<QString>("etag"); // served in place of the file's own; empty: its own
    QTest::newRow("list kept") << true << QString();
    // If-Range takes only a strong ETag, so this row has to resume with Last-Modified instead.
    QTest::newRow("list kept, weak etag") << true << QString("W/\"weak\"");
    QTest::newRow("list not kept") << false << QString();
}

void TestCrashSafe::killedMidTransfer() {
    QFETCH(bool, keepList);
    QFETCH(QString, etag);
    const QUrl url = m_sandbox.url(kTrack);
    // Read before any fault is set, so these are the file's bytes at full speed and the headers
    // below are its own.
    const QByteArray expected = m_sandbox.fetch("GET", url).body;
    const TBSandbox::Response head = m_sandbox.fetch("HEAD", url);
    QVERIFY(expected.size() > 4 * 1024 * 1024);
    QJsonObject served = everyGet({});
    if (!etag.isEmpty()) {
        served.insert("etag", etag);
    }
    QJsonObject slow = served;
    // Slowed so that the transfer is still running when the kill comes; the check of left against
    // the full size confirms it.
    slow.insert("drip_bps", 1000000);
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{slow}}}));
    m_sandbox.clearLog();

    QTemporaryDir settings;
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath("Kill - Nine.mp3");
    const QString partial = target + ".part";
    qint64 stored = -1;
    {
        Runner first(settings.path(), folder.path(), m_sandbox.baseUrl(), keepList,
                     {"--add", QStringLiteral("%1;Kill;Nine;%2").arg(url.toString()).arg(expected.size())});
        // Killed once the list has stored a good part of the file.
        QTRY_VERIFY_WITH_TIMEOUT(first.last("stored") >= 1024 * 1024, kTimeoutMs);
        // Read again, since a newer report may have come in after the wait ended. This is the
        // least that the second run must restore.
        stored = first.last("stored");
        // On Unix this is SIGKILL, which the child cannot catch, so nothing can be saved on the
        // way out.
        first.process().kill();
        QVERIFY(first.process().waitForFinished());
        QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
    }
    // The crash left a partial file, and nothing under the track's name.
    QVERIFY(!QFileInfo::exists(target));
    const qint64 left = QFileInfo(partial).size();
    // The partial file may be ahead of the stored count but never behind it, or a resume would
    // leave a gap in the file.
    QVERIFY2(left >= stored, qPrintable(QStringLiteral("%1 < %2").arg(left).arg(stored)));
    QVERIFY(left < expected.size());

    // At full speed now, with the same ETag as before.
    QVERIFY(etag.isEmpty() ? m_sandbox.control({{"clear_faults", true}})
                           : m_sandbox.control({{"faults", QJsonArray{served}}}));
    // From here the log holds only the second child's requests, so the single GET below is the
    // resumed one.
    m_sandbox.clearLog();
    Runner second(settings.path(), folder.path(), m_sandbox.baseUrl(), keepList, {"--start-all"});
    QVERIFY(second.process().waitForFinished(kTimeoutMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    if (!keepList) {
        // Nothing to go on with: the partial file is gone with the list.
        QVERIFY2(second.has("restored-count 0"), qPrintable(second.lines().join('\n')));
        // Hidden files are listed too, so no leftover can escape the check.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    // Back paused with the bytes that were stored (at most a second behind),
    // then resumed from them with a validator of the first answer.
    const QStringList lines = second.lines();
    // value(0) gives an empty string when no line matches, so the next check fails with the
    // child's output instead of reading past the list.
    const QString restored = lines.filter(QRegularExpression("^restored 0 ")).value(0);
    QVERIFY2(restored.startsWith(QStringLiteral("restored 0 %1 ").arg(int(DownloadStatusPaused))),
             qPrintable(lines.join('\n')));
    // The byte count is the last word of the line.
    const qint64 resumedFrom = restored.section(' ', -1).toLongLong();
    // The list may have been stored once more between the last line read and the kill, so the
    // count can lie above stored, but not beyond the bytes in the file.
    QVERIFY(resumedFrom >= stored && resumedFrom <= left);
    QVERIFY2(second.has("completed " + target), qPrintable(lines.join('\n')));
    const QList<QJsonObject> gets = m_sandbox.requests(kTrack);
    QCOMPARE(gets.size(), 1);
    const QJsonObject headers = gets.first().value("headers").toObject();
    QCOMPARE(headers.value("Range").toString(), QStringLiteral("bytes=%1-").arg(resumedFrom));
    // The HEAD was answered with the file's own headers. Without a replaced ETag that one is
    // expected; with the weak one only the date can serve.
    const QByteArray validator = etag.isEmpty() ? head.header("ETag") : head.header("Last-Modified");
    QCOMPARE(headers.value("If-Range").toString().toUtf8(), validator);
    // Byte for byte the sandbox's file, behind its tag; no partial file left.
    QVERIFY(TBTagProbe::afterTag(readFile(target)) == expected);
    QCOMPARE(TBTagProbe::ffprobeTags(target).value("title").toString(), QString("Nine"));
    QVERIFY(!QFileInfo::exists(partial));
}

// An HLS download killed mid-way goes on, in the next run, from the first segment that the stored
// list does not count as in the file: the segments before it are not asked for again.
void TestCrashSafe::killedMidHls() {
    const QString token = m_sandbox.tokenFor("demo", "demo");
    const QJsonArray items =
        m_sandbox
            .api("audio.get", {{"owner_id", "1001"}, {"count", "12"}, {"v", "5.24"}, {"access_token", token}})
            .value("response")
            .toObject()
            .value("items")
            .toArray();
    QString playlist;
    for (const QJsonValue &value : items) {
        if (value.toObject().value("id").toInteger() == 10012) // 187 s: 19 segments
            playlist = value.toObject().value("url").toString();
    }
    QVERIFY(playlist.contains("/index.m3u8?extra="));
    const QString folderPath = QUrl(playlist).path().section('/', 0, -2);
    auto segmentRequests = [&](int sequence) {
        return m_sandbox.requests(folderPath + QStringLiteral("/seg-%1.ts").arg(sequence)).size();
    };
    QVERIFY(m_sandbox.control(
        {{"faults",
          QJsonArray{QJsonObject{{"path", "/hls/*.ts"}, {"method", "GET"}, {"drip_bps", 200000}}}}}));
    m_sandbox.clearLog();

    QTemporaryDir settings;
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath("Kill - Segments.mp3");
    qint64 sequence = -1;
    {
        Runner first(settings.path(), folder.path(), m_sandbox.baseUrl(), true,
                     {"--add", QStringLiteral("%1;Kill;Segments;2244000").arg(playlist)});
        // Killed once the list has stored a few segments as in the file.
        QTRY_VERIFY_WITH_TIMEOUT(first.last("stored-sequence") >= 4, kTimeoutMs);
        first.process().kill();
        QVERIFY(first.process().waitForFinished());
        sequence = first.last("stored-sequence");
    }
    QVERIFY(!QFileInfo::exists(target));
    for (int n = 1; n < sequence; ++n)
        QCOMPARE(segmentRequests(n), 1);

    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
    Runner second(settings.path(), folder.path(), m_sandbox.baseUrl(), true, {"--start-all"});
    QVERIFY(second.process().waitForFinished(kTimeoutMs));
    QCOMPARE(second.process().exitCode(), 0);
    const QStringList lines = second.lines();
    QVERIFY2(second.has("completed " + target), qPrintable(lines.join('\n')));
    // None before the stored one again, each from there on once, with the playlist fetched anew.
    for (int n = 1; n < sequence; ++n)
        QCOMPARE(segmentRequests(n), 0);
    for (int n = int(sequence); n <= 19; ++n)
        QCOMPARE(segmentRequests(n), 1);
    QCOMPARE(m_sandbox.requests(folderPath + "/index.m3u8").size(), 1);
    // The same file as one download without a kill.
    Downloads whole(m_sandbox.baseUrl());
    const TBAudioItemPtr again =
        std::make_shared<TBAudioItem>("Kill", "Segments", 187, 96, 2244000, playlist, "10012", "1001", false);
    whole.queue.addDownloadFromAudioItem(again);
    QTRY_COMPARE_WITH_TIMEOUT(whole.queue.entryFor(*again)->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(readFile(target) == readFile(whole.queue.entryFor(*again)->localPath()));
}

// With one stream, the second track waits in the queue when the program is killed. The next run
// brings it back "In queue" (not "File not found") and starts it by itself, as the first one is
// paused; it completes without any Start.
void TestCrashSafe::queuedEntriesAfterACrash() {
    const QUrl url = m_sandbox.url(kTrack);
    const QUrl waiting = m_sandbox.url(QStringLiteral("/audio/1002_20004.mp3"));
    const QByteArray expected = m_sandbox.fetch("GET", waiting).body;
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{everyGet({{"drip_bps", 1000000}})}}}));
    QTemporaryDir settings;
    QTemporaryDir folder;
    {
        Runner first(settings.path(), folder.path(), m_sandbox.baseUrl(), true,
                     {"--stream-limit", "1", "--add",
                      QStringLiteral("%1;Kill;Running;7483680").arg(url.toString()), "--add",
                      QStringLiteral("%1;Kill;Waiting;%2").arg(waiting.toString()).arg(expected.size())});
        QTRY_VERIFY_WITH_TIMEOUT(first.has("status 1 0") && first.last("stored") == 0 &&
                                     first.lines().filter("stored").size() >= 2,
                                 kTimeoutMs);
        first.process().kill();
        QVERIFY(first.process().waitForFinished());
    }
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
    Runner second(settings.path(), folder.path(), m_sandbox.baseUrl(), true, {"--stream-limit", "1"});
    QVERIFY(second.process().waitForFinished(kTimeoutMs));
    const QStringList lines = second.lines();
    QVERIFY2(second.has(QStringLiteral("restored 0 %1 0").arg(int(DownloadStatusInQueue))),
             qPrintable(lines.join('\n')));
    const QString target = QDir(folder.path()).filePath("Kill - Waiting.mp3");
    QVERIFY2(second.has("completed " + target), qPrintable(lines.join('\n')));
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(TBTagProbe::afterTag(readFile(target)) == expected);
}

void TestCrashSafe::fullDiskPausesAndResumes() {
    if (::geteuid() != 0) {
        QSKIP("Filling a disk needs a small tmpfs of its own, and mounting one needs root");
    }
    QTemporaryDir mountPoint;
    const QString folder = mountPoint.path();
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=2m", "tunebox-full", folder}) != 0) {
        QSKIP("A tmpfs cannot be mounted here");
    }
    const auto unmount = qScopeGuard([&folder] { QProcess::execute("umount", {folder}); });

    TBTestPlayer player(m_sandbox.baseUrl());
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    QItemSelectionModel selection(&model);
    queue.setSelectionModel(&selection);
    queue.setDownloadsDirectory([&folder] { return folder; });
    const QUrl url = m_sandbox.url(kTrack);
    const QByteArray expected = m_sandbox.fetch("GET", url).body;
    QVERIFY(expected.size() > 4 * 1024 * 1024);
    m_sandbox.clearLog();
    queue.addDownloadFromAudioItem(std::make_shared<TBAudioItem>("Full", "Disk", 187, 320, expected.size(),
                                                                 url.toString(), "7", "1", false));
    TBDownloadItem *item = queue.downloads().first();

    // The disk fills: the entry pauses with what it has, and says where and why.
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusPaused, kTimeoutMs);
    const qint64 kept = item->sizeDownloaded();
    QVERIFY(kept > 0 && kept <= 2 * 1024 * 1024);
    QVERIFY(QFileInfo(item->partialPath()).size() >= kept);
    QVERIFY(!QFileInfo::exists(item->localPath()));
    const QString message = player.alertView()->text();
    QCOMPARE(message, TBErrorCatalogue::folderFailureText(folder, TBError::fileFailure(ENOSPC, {})));
    QVERIFY(message.contains(folder));
    QVERIFY(message.contains("the disk is full"));
    QVERIFY(player.errors.isEmpty());

    // Room again: Start goes on from the bytes kept.
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,size=32m", folder}), 0);
    selection.select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(queue.buttonsState().start);
    queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    const QList<QJsonObject> gets = m_sandbox.requests(kTrack);
    QCOMPARE(gets.size(), 2);
    QCOMPARE(gets.last().value("headers").toObject().value("Range").toString(),
             QStringLiteral("bytes=%1-").arg(kept));
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == expected);
    QVERIFY(!QFileInfo::exists(item->partialPath()));
}

// tmpfs cannot insert blocks in front of a file: the tags are written into a copy, which a disk with
// room for the file but not for a second one cannot take. The entry pauses with the disk-full message,
// untagged and under its partial name, and completes, tagged, once there is room.
void TestCrashSafe::fullDiskDuringTheTags() {
    if (::geteuid() != 0) {
        QSKIP("Filling a disk needs a small tmpfs of its own, and mounting one needs root");
    }
    QTemporaryDir mountPoint;
    const QString folder = mountPoint.path();
    const QUrl url = m_sandbox.url(kTrack);
    const QByteArray expected = m_sandbox.fetch("GET", url).body;
    const qint64 room = expected.size() + expected.size() / 2;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(room), "tunebox-full",
                                    folder}) != 0) {
        QSKIP("A tmpfs cannot be mounted here");
    }
    const auto unmount = qScopeGuard([&folder] { QProcess::execute("umount", {folder}); });

    Downloads d(m_sandbox.baseUrl());
    d.folder = folder;
    d.queue.addDownloadFromAudioItem(std::make_shared<TBAudioItem>("Full", "Tags", 187, 320, expected.size(),
                                                                   url.toString(), "8", "1", false));
    TBDownloadItem *item = d.queue.downloads().first();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusPaused, kTimeoutMs);
    QCOMPARE(d.player.alertView()->text(),
             TBErrorCatalogue::folderFailureText(folder, TBError::fileFailure(ENOSPC, {})));
    QVERIFY(!QFileInfo::exists(item->localPath()));
    QVERIFY(readFile(item->partialPath()) == expected);
    QVERIFY(d.player.errors.isEmpty());
    QCOMPARE(d.completions, 0);

    QCOMPARE(QProcess::execute("mount", {"-o", "remount,size=32m", folder}), 0);
    m_sandbox.clearLog();
    d.selectItems({item});
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    // Nothing more was asked of the server: only the tags were missing.
    QVERIFY(m_sandbox.requests(kTrack).isEmpty());
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == expected);
    QCOMPARE(TBTagProbe::ffprobeTags(item->localPath()).value("title").toString(), QString("Tags"));
    QVERIFY(!QFileInfo::exists(item->partialPath()));
}

QTEST_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
