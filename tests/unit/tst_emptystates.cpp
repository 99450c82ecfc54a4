/*
 * Checks the texts the results and downloads tables show while they have no rows, in English and
 * Russian. Each test builds a main window in the wanted language, then plays the outcome of a
 * search by filling the result list and emitting the finished signal itself, so no request is
 * sent. The text is checked twice over: as the string the table holds and as pixels really painted
 * in its viewport.
 */
#include "TBFakePlaybackEngine.h"
#include "TestEnv.h"
#include "app/TBAppDelegate.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBSearchRequests.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the two tables say while they have no rows.
class TestEmptyStates : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TBMainWindow> m_window;

    TBResultsTableView *results() const { return m_window->resultsPane()->table(); }
    TBDownloadsTableView *downloads() const { return m_window->downloadsPane()->table(); }

    void makeWindow(const QString &language) {
        // Installed before the window is built, so the window is made in this language from the
        // start.
        TBTranslations::install(QLocale(language));
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        m_window->resize(900, 700);
        m_window->show();
        // The tests look at painted pixels, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // A search answered with these tracks, for this phrase in the field.
    void answer(const QString &phrase, const QList<TBAudioItemPtr> &tracks) {
        // The order matters: the text for an empty result quotes the phrase in the field, so the
        // phrase and the rows must both be in place when the signal goes out.
        m_window->searchPane()->searchBar()->searchField()->setText(phrase);
        m_window->application()->resultList()->replaceResults(tracks);
        Q_EMIT m_window->application()->searchRequests()->searchFinished(true);
    }

    static QList<TBAudioItemPtr> oneTrack() {
        return {std::make_shared<TBAudioItem>(QStringLiteral("Artist"), QStringLiteral("Title"), 180, 320,
                                              7200000, QStringLiteral("http://127.0.0.1:1/audio/1.mp3"),
                                              QStringLiteral("1"), "7", false)};
    }

    // Whether the viewport shows anything but its background.
    static bool showsText(QAbstractItemView *view) {
        const QImage image = view->viewport()->grab().toImage();
        // A pixel near the corner serves as the background, which holds only while nothing is
        // painted there. A single pixel of another colour then counts as text.
        const QRgb background = image.pixel(1, 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The place for settings and the test mode are set first, so that both are in force when
        // initialize() runs.
        TestEnv::keepSettingsIn(m_dir.path());
        TBAppDelegate::initialize();
    }

    void cleanup() {
        // The window goes before the language is switched back, and this happens after a failed
        // test as well.
        m_window.reset();
        TBTranslations::install(QLocale(QLocale::English));
    }

    void tablesSayWhatToDo_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("nothingFound");
        QTest::addColumn<QString>("downloadsHint");
        QTest::newRow("en") << "en"
                            << "Type a phrase or paste a VK link"
                            << "Nothing found for “zzqx”"
                            << "No downloads yet.";
        QTest::newRow("ru") << "ru"
                            << "Введите фразу или вставьте ссылку ВКонтакте"
                            << "По запросу «zzqx» ничего не найдено"
                            << "Загрузок пока нет.";
    }

    void tablesSayWhatToDo() {
        QFETCH(QString, language);
        QFETCH(QString, hint);
        QFETCH(QString, nothingFound);
        QFETCH(QString, downloadsHint);
        makeWindow(language);
        QCOMPARE(results()->emptyText(), hint);
        QVERIFY(showsText(results()));
        QVERIFY(downloads());
        // Only the opening words are compared, so the text may go on after them.
        QVERIFY2(downloads()->emptyText().startsWith(downloadsHint), qPrintable(downloads()->emptyText()));
        QVERIFY(showsText(downloads()));

        answer(QStringLiteral("zzqx"), {});
        QCOMPARE(results()->emptyText(), nothingFound);
        QVERIFY(showsText(results()));

        // With rows nothing is said; emptied again, the table says what to do.
        answer(QStringLiteral("cher"), oneTrack());
        // The hint already replaces "nothing found" while the track is listed, ready for when the
        // rows go.
        QCOMPARE(results()->emptyText(), hint);
        // With the text blanked and the rows removed, the viewport must be one plain colour. This
        // shows that what showsText() found earlier was the text and not some other drawing.
        results()->setEmptyText(QString());
        m_window->application()->resultList()->replaceResults({});
        QVERIFY(!showsText(results()));
    }

    // A search that failed keeps what the table said.
    void failedSearchKeepsTheText() {
        makeWindow(QStringLiteral("en"));
        answer(QStringLiteral("zzqx"), {});
        const QString said = results()->emptyText();
        // A different phrase, so a text wrongly rebuilt after the failure would name "other" and
        // no longer match the one kept from "zzqx".
        m_window->searchPane()->searchBar()->searchField()->setText(QStringLiteral("other"));
        Q_EMIT m_window->application()->searchRequests()->searchFinished(false);
        QCOMPARE(results()->emptyText(), said);
    }
};

QTEST_MAIN(TestEmptyStates)
#include "tst_emptystates.moc"
