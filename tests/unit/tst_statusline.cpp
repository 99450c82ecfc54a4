/*
 * Builds a real TBMainWindow on a fake playback engine for each case, changes the result list, the
 * search requests or the download queue of its application, and compares the text of the status
 * line's label. The texts depend on the installed language, which is set before the window is
 * built and put back to English by cleanup(). No search or download runs: the tests set the state
 * themselves and emit the signals that would announce it. Probe answers are the case where the
 * label lags behind, so that test waits for it.
 */
#include "TBFakePlaybackEngine.h"
#include "TestEnv.h"
#include "app/TBAppDelegate.h"
#include "app/TBMainWindow.h"
#include "app/TBStatusLine.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The status bar: the tracks shown and, while sizes are probed, how many are known.
class TestStatusLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes tracks with the ids "0" to count - 1. The first `sized` of them have a size, the rest
    // have 0, which counts as not known yet.
    static QList<TBAudioItemPtr> tracks(int count, int sized) {
        QList<TBAudioItemPtr> list;
        for (int i = 0; i < count; ++i)
            list.append(std::make_shared<TBAudioItem>(
                QStringLiteral("A"), QStringLiteral("T %1").arg(i), 180, 320, i < sized ? 7200000 : 0,
                QStringLiteral("http://127.0.0.1:1/%1.mp3").arg(i), QString::number(i), "7", false));
        return list;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Both places are set before initialize(), so that it already works with them.
        TestEnv::keepSettingsIn(m_dir.path());
        TBAppDelegate::initialize();
    }

    // QTest calls this after each data row as well as after each test, so a Russian row leaves
    // nothing behind for the tests that compare English texts without installing a language.
    void cleanup() { TBTranslations::install(QLocale(QLocale::English)); }

    void countsAndProbing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("sized");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << "en" << 0 << 0 << "";
        QTest::newRow("all sizes known") << "en" << 3 << 3 << "Tracks: 3";
        // Numbers are grouped in the manner of the language: 1300 has a comma in English and a
        // no-break space, U+00A0, in Russian.
        QTest::newRow("probing") << "en" << 1300 << 1200 << "Tracks: 1,300 · Sizes: 1,200 of 1,300";
        QTest::newRow("probing, Russian")
            << "ru" << 1300 << 1200
            << QString::fromUtf8("Треков: 1\u00a0300 · Размеры: 1\u00a0200 из 1\u00a0300");
    }

    void countsAndProbing() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(int, sized);
        QFETCH(QString, expected);
        // Comes before the window, so that the line's first text is already in the row's language.
        TBTranslations::install(QLocale(language));
        TBMainWindow window(new TBFakePlaybackEngine);
        window.application()->resultList()->replaceResults(tracks(count, sized));
        QCOMPARE(window.statusLine()->label()->text(), expected);
        // A probe's answer is counted.
        if (sized < count) {
            // tracks() gives sizes to the first ones, so the last track is still without one: with
            // 1,200 of 1,300 known, the count goes to 1,201. The size is set on the item itself
            // and not through the list's probeAnswered(), and update() is then called by hand.
            window.application()->resultList()->results().at(count - 1)->setSize(1000);
            window.statusLine()->update();
            QVERIFY(window.statusLine()->label()->text().contains(QLocale(language).toString(sized + 1)));
        }
    }

    void burstOfAnswersCountedOnce() {
        // A long list's probes answer by the thousand: the line counts them
        // once the burst has passed, not at each answer.
        TBMainWindow window(new TBFakePlaybackEngine);
        TBResultList *list = window.application()->resultList();
        list->replaceResults(tracks(1300, 0));
        const QString before = QStringLiteral("Tracks: 1,300 · Sizes: 0 of 1,300");
        QCOMPARE(window.statusLine()->label()->text(), before);
        for (int i = 0; i < 1300; ++i)
            list->probeAnswered(QString::number(i), 7200000);
        // The sizes are in the list at once; only the label still has the old count, as the loop
        // has not gone back to the event loop.
        QCOMPARE(list->results().constLast()->size(), 7200000);
        QCOMPARE(window.statusLine()->label()->text(), before);
        // Runs the event loop until the text matches or the time is up. With all 1,300 sizes
        // known, the part about sizes goes away.
        QTRY_COMPARE(window.statusLine()->label()->text(), QStringLiteral("Tracks: 1,300"));
    }

    void withheldCountOfANewList() {
        // The list arrives first; its search learns the withheld count and finishes after it.
        TBMainWindow window(new TBFakePlaybackEngine);
        TBApplication *app = window.application();
        // First the simple order: the count is there before the list, so replacing the list is
        // enough to show it.
        app->resultList()->setHiddenByCopyright(17);
        app->resultList()->replaceResults(tracks(3, 3));
        QCOMPARE(window.statusLine()->label()->text(),
                 QStringLiteral("Tracks: 3 · withheld by the rights holders: 17"));
        // Now the other order: the new list arrives while 17 is still set, and 5 follows it. The
        // text is compared after searchFinished, emitted by hand as no search ran.
        app->resultList()->replaceResults(tracks(2, 2));
        app->resultList()->setHiddenByCopyright(5);
        Q_EMIT app->searchRequests()->searchFinished(true);
        QCOMPARE(window.statusLine()->label()->text(),
                 QStringLiteral("Tracks: 2 · withheld by the rights holders: 5"));
    }

    void listedOfTotal_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("link");
        QTest::newRow("English") << "en"
                                 << "Tracks: 3 · listed 300 of 2,000"
                                 << "Fetch the rest";
        QTest::newRow("Russian") << "ru" << QString::fromUtf8("Треков: 3 · загружено 300 из 2\u00a0000")
                                 << QString::fromUtf8("Загрузить остальные");
    }

    void listedOfTotal() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QFETCH(QString, link);
        TBTranslations::install(QLocale(language));
        TBMainWindow window(new TBFakePlaybackEngine);
        TBApplication *app = window.application();
        app->resultList()->replaceResults(tracks(3, 3));
        // isHidden() tells the link's own state. isVisible() would be false either way, since the
        // window is never shown.
        QVERIFY(window.statusLine()->moreLink()->isHidden());
        // The line takes 300 from here and not from the list, which holds three tracks.
        app->resultList()->setListed(300, 2000);
        Q_EMIT app->searchRequests()->searchFinished(true);
        QCOMPARE(window.statusLine()->label()->text(), expected);
        QVERIFY(!window.statusLine()->moreLink()->isHidden());
        QVERIFY(window.statusLine()->moreLink()->text().contains(link));
        // Once all is listed, neither.
        app->resultList()->setListed(2000, 2000);
        Q_EMIT app->searchRequests()->restFetched(true);
        // Keeps what stands before the first separator: "Tracks: 3 · listed 300 of 2,000" becomes
        // "Tracks: 3", and the same works for the Russian text.
        QCOMPARE(window.statusLine()->label()->text(), expected.section(QStringLiteral(" · "), 0, 0));
        QVERIFY(window.statusLine()->moreLink()->isHidden());
    }

    void runningDownloads_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<qint64>("secondSize"); // 0: unknown
        QTest::addColumn<QString>("expected");
        QTest::newRow("two running, one paused")
            << "en" << 0 << qint64(3072000) << "Downloading: 2 · 300 KB/s · 0:12 left";
        QTest::newRow("beside the tracks")
            << "en" << 3 << qint64(3072000) << "Tracks: 3 · Downloading: 2 · 300 KB/s · 0:12 left";
        // Without one of the sizes nobody can tell what is left, so the time is dropped while the
        // speed stays.
        QTest::newRow("one of unknown size") << "en" << 0 << qint64(0) << "Downloading: 2 · 300 KB/s";
        QTest::newRow("Russian") << "ru" << 0 << qint64(3072000)
                                 << QString::fromUtf8("Загрузки: 2 · 300 КБ/с · осталось 0:12");
    }

    void runningDownloads() {
        QFETCH(QString, language);
        QFETCH(int, tracks);
        QFETCH(qint64, secondSize);
        QFETCH(QString, expected);
        TBTranslations::install(QLocale(language));
        // One clock for the three rates, moved by hand so that the speeds come out exact. The
        // items' lambdas refer to it, and being declared before the window it also outlives the
        // window.
        qint64 clock = 0;
        TBMainWindow window(new TBFakePlaybackEngine);
        // The row's `tracks` hides the function of that name, hence this->. All tracks get a size,
        // so no part about probing joins the text.
        window.application()->resultList()->replaceResults(this->tracks(tracks, tracks));
        // 100 and 200 KB/s over two seconds, 3.5 MB left in all; the paused one is not counted.
        QList<TBDownloadItem *> items;
        // The two running ones make 307200 bytes a second, or 300 KB/s. Left are 1228800 - 204800
        // = 1024000 and 3072000 - 409600 = 2662400 bytes, together 3686400, and 3686400 / 307200 =
        // 12 seconds. With the paused one counted, the speed would read 800 KB/s.
        const qint64 speeds[] = {102400, 204800, 512000};
        const qint64 sizes[] = {1228800, secondSize, 4096000};
        for (int i = 0; i < 3; ++i) {
            auto *item = new TBDownloadItem;
            item->rate().setClock([&clock] { return clock; });
            item->rate().add(0);
            items.append(item);
        }
        clock = 2000;
        for (int i = 0; i < 3; ++i) {
            items[i]->rate().add(2 * speeds[i]);
            items[i]->setSizeDownloaded(2 * speeds[i]);
            items[i]->setSize(sizes[i]);
            items[i]->setStatus(i < 2 ? DownloadStatusDownloading : DownloadStatusPaused);
        }
        window.application()->downloadQueue()->setDownloads(items);
        QCOMPARE(window.statusLine()->label()->text(), expected);
        // Once they end, the downloads leave the line.
        for (TBDownloadItem *item : std::as_const(items))
            item->setStatus(DownloadStatusCompleted);
        // The signal names the first item alone, yet the text has to be rid of both running
        // downloads.
        Q_EMIT window.application()->downloadQueue()->entryChanged(items.at(0));
        QCOMPARE(window.statusLine()->label()->text(), tracks > 0 ? QStringLiteral("Tracks: 3") : QString());
    }
};

// The window and its labels are widgets and need a QApplication, which the GUI-less main does not
// create.
QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
