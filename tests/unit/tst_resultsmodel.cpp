/*
 * Checks what a table view gets from the results model: cell texts, headers, the refresh of single
 * cells and the sort cycle behind header clicks. Tests put tracks into the controller's result
 * list, feed it answers or clicks, and read the outcome back through the model's data and signals.
 * The sort and the bitrate filter live in the settings, which all tests share, so these are reset
 * before each test.
 */
#include "TBModelRows.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBSearchRequests.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBResultsModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The results model over a controller whose lists are filled by probes'
// answers (didReceiveResponse), without any network.
class TestResultsModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cellTexts_data();
    void cellTexts();
    void durationColumn();
    void headerAndColumns();
    void probedCellsRefresh();
    void headerClicksCycle();

private:
    static QList<TBAudioItemPtr> tracks();
    QTemporaryDir m_dir;
};

void TestResultsModel::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Points the user's settings at a temporary directory. This has to come before any test opens
    // a QSettings, as setPath does not affect objects that already exist.
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, m_dir.path());
}

void TestResultsModel::init() {
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
              QStringLiteral("tunebox"))
        .clear();
    // The stored values are gone by now; the registered defaults are dropped and registered
    // afresh, so each test starts from the same ones.
    TBSettings::clearRegisteredDefaults();
    TBSettings::registerDefaults();
}

// Four tracks of 240 s whose size and bitrate are still zero, that is unknown, until an answer
// arrives. The equal length keeps the sums simple: 9,600,000 bytes * 8 / 240 s is 320,000 bits a
// second, or 320 kbps.
QList<TBAudioItemPtr> TestResultsModel::tracks() {
    QList<TBAudioItemPtr> list;
    for (int i = 1; i <= 4; ++i) {
        list << std::make_shared<TBAudioItem>(QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i), 240,
                                              0, 0, QStringLiteral("http://127.0.0.1:1/a%1.mp3").arg(i),
                                              QString::number(i), QStringLiteral("7"), false);
    }
    return list;
}

void TestResultsModel::cellTexts_data() {
    QTest::addColumn<qint64>("kbps");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("kbpsText");
    QTest::addColumn<QString>("sizeText");
    // A megabyte here is 1,048,576 bytes: 5,242,880 / 1,048,576 is exactly 5.
    QTest::newRow("known") << qint64(320) << qint64(5242880) << false << "320 kbps"
                           << "5.00 Мб";
    QTest::newRow("known, hovered") << qint64(320) << qint64(5242880) << true << "320 kbps"
                                    << "5.00 Мб";
    QTest::newRow("unknown") << qint64(0) << qint64(0) << false << ""
                             << "";
    QTest::newRow("unknown, hovered") << qint64(0) << qint64(0) << true << "?"
                                      << "?";
    // A size of -1 records an answer without a length; the cells show it just like a size never
    // probed.
    QTest::newRow("no length told") << qint64(0) << qint64(-1) << false << ""
                                    << "";
    QTest::newRow("no length told, hovered") << qint64(0) << qint64(-1) << true << "?"
                                             << "?";
    // 3,774,873 bytes are a little under 3.6 megabytes (3.5999994), so the text has to be rounded
    // to two places, not cut to 3.59.
    QTest::newRow("rounded") << qint64(128) << qint64(3774873) << false << "128 kbps"
                             << "3.60 Мб";
}

void TestResultsModel::cellTexts() {
    QFETCH(qint64, kbps);
    QFETCH(qint64, size);
    QFETCH(bool, hovered);
    QFETCH(QString, kbpsText);
    QFETCH(QString, sizeText);
    QCOMPARE(TBResultsModel::kbpsText(kbps, hovered), kbpsText);
    QCOMPARE(TBResultsModel::sizeText(size, hovered), sizeText);
}

void TestResultsModel::durationColumn() {
    TBSearchRequests controller(nullptr);
    TBResultsModel model(controller.resultList());
    // Watches the model for the rest of the test and checks that the signals and row counts agree
    // when the list is replaced.
    QAbstractItemModelTester tester(&model);
    QCOMPARE(model.rowCount(), 0);
    // With no rows there is no cell to read, and the model answers with an empty QVariant.
    QCOMPARE(model.data(model.index(0, TBResultList::DurationColumn)), QVariant());

    controller.resultList()->replaceResults(
        {std::make_shared<TBAudioItem>("Artist", "Title", 3725, 0, 0, QString(), "1", "1", false),
         std::make_shared<TBAudioItem>("b", "c", 125, 0, 0, QString(), "2", "1", false)});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.data(model.index(0, TBResultList::ArtistColumn)).toString(), QStringLiteral("Artist"));
    QCOMPARE(model.data(model.index(0, TBResultList::TitleColumn)).toString(), QStringLiteral("Title"));
    // 3725 s is 3600 + 2 * 60 + 5. Hours appear only when there are some, and without a leading
    // zero; minutes and seconds always take two digits, as in 02:05 for 125 s.
    QCOMPARE(model.data(model.index(0, TBResultList::DurationColumn)).toString(), QStringLiteral("1:02:05"));
    QCOMPARE(model.data(model.index(1, TBResultList::DurationColumn)).toString(), QStringLiteral("02:05"));
    QCOMPARE(model.data(model.index(0, TBResultList::ActionsColumn)), QVariant());
}

void TestResultsModel::headerAndColumns() {
    QCOMPARE(TBResultList::sortKey(TBResultList::SizeColumn), QStringLiteral("size"));
    QCOMPARE(TBResultList::sortKey(TBResultList::ActionsColumn), QString());
    QCOMPARE(TBResultList::columnForSortKey("duration"), int(TBResultList::DurationColumn));
    // A key that belongs to no column gives -1, which callers must not use as a section.
    QCOMPARE(TBResultList::columnForSortKey(""), -1);
    // Headers are the user's language, never the identifiers.
    TBResultList list;
    TBResultsModel model(&list);
    TBDownloadsModel downloads(nullptr);
    QVERIFY(TBTranslations::install(QLocale(QLocale::Russian)));
    // Both languages are read from the same model object, so the header text has to be looked up
    // at each call; a text stored at construction would fail one of the two checks.
    QCOMPARE(model.headerData(TBResultList::TitleColumn, Qt::Horizontal).toString(),
             QStringLiteral("Название"));
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
    QCOMPARE(model.headerData(TBResultList::TitleColumn, Qt::Horizontal).toString(), QStringLiteral("Title"));
    QCOMPARE(model.headerData(TBResultList::ActionsColumn, Qt::Horizontal), QVariant());
    QCOMPARE(downloads.headerData(TBDownloadsModel::DownloadBarColumn, Qt::Horizontal).toString(),
             QStringLiteral("Progress"));
    // ColumnCount is one past the last column, so there is no header to give.
    QCOMPARE(downloads.headerData(TBDownloadsModel::ColumnCount, Qt::Horizontal), QVariant());
    // The translator is installed for the whole application and would otherwise reach the tests
    // that run after this one.
    TBTranslations::uninstall();
}

void TestResultsModel::probedCellsRefresh() {
    // Unsorted: an answer refreshes the Size and then the Kbps cell of its row.
    TBSettings::setValue(TBSettings::FilterKbps, 0);
    TBSearchRequests controller(nullptr);
    TBResultsModel model(controller.resultList());
    controller.resultList()->replaceResults(tracks());
    // The spies start after the list is filled, so they count just what the answers cause.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    controller.resultList()->didReceiveResponse(9600000, QStringLiteral("3"));
    // Two signals, one for each cell, rather than one that spans both. The track with vkID "3" is
    // in row 2, as the list is unsorted.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(2, TBResultList::SizeColumn));
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(2, TBResultList::KbpsColumn));
    QCOMPARE(model.data(model.index(2, TBResultList::KbpsColumn)).toString(), QStringLiteral("320 kbps"));
    // 9,600,000 / 1,048,576 is 9.155, shown as 9.16.
    QCOMPARE(model.data(model.index(2, TBResultList::SizeColumn)).toString(), QStringLiteral("9.16 Мб"));
    QCOMPARE(reset.size(), 0);

    // An answer for a track no longer in the list changes nothing.
    controller.resultList()->didReceiveResponse(9600000, QStringLiteral("99"));
    QCOMPARE(changed.size(), 2);

    // Hovering shows "?" in the unknown cells of that row only.
    model.setHoverRow(1);
    QCOMPARE(model.data(model.index(1, TBResultList::KbpsColumn)).toString(), QStringLiteral("?"));
    QCOMPARE(model.data(model.index(0, TBResultList::KbpsColumn)).toString(), QString());
    // -1 means that no row is hovered, and the unknown cells turn blank again.
    model.setHoverRow(-1);
    QCOMPARE(model.data(model.index(1, TBResultList::SizeColumn)).toString(), QString());
}

void TestResultsModel::headerClicksCycle() {
    TBSearchRequests controller(nullptr);
    TBResultsModel model(controller.resultList());
    controller.resultList()->replaceResults(
        {std::make_shared<TBAudioItem>("a", "t", 200, 0, 0, QString(), "1", "1", false),
         std::make_shared<TBAudioItem>("b", "t", 100, 0, 0, QString(), "2", "1", false),
         std::make_shared<TBAudioItem>("c", "t", 300, 0, 0, QString(), "3", "1", false)});
    QTableView view;
    view.setModel(&model);
    // Connects the header with the list's sort, so that clicks reach it and the indicator follows
    // it.
    model.attachHeader(view.horizontalHeader());
    view.resize(800, 300);
    view.show();
    // The clicks below are aimed by the header's geometry, so the view has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QHeaderView *header = view.horizontalHeader();
    auto click = [header](int section) {
        // Ten pixels into the section, away from its edge, where a press can start a resize
        // instead of a click.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    auto order = [&model] {
        QStringList ids;
        for (const auto &item : modelRows(model))
            ids << item->vkID();
        return ids.join(u',');
    };
    const int duration = TBResultList::DurationColumn;

    click(duration);
    // The lengths are 200, 100 and 300 s for tracks 1, 2 and 3, so ascending order is 2, 1, 3.
    QCOMPARE(order(), QStringLiteral("2,1,3"));
    QCOMPARE(TBSettings::stringValue(TBSettings::SortDescriptorColumn), QStringLiteral("duration"));
    QCOMPARE(TBSettings::boolValue(TBSettings::SortDescriptorAscending), true);
    QCOMPARE(header->sortIndicatorSection(), duration);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    click(duration);
    QCOMPARE(order(), QStringLiteral("3,1,2"));
    QCOMPARE(TBSettings::boolValue(TBSettings::SortDescriptorAscending), false);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    click(duration);
    // The third click ends the sort and brings back the order the tracks were given in. The
    // settings then hold the key "default" with ascending set to true again, not the false left by
    // the second click.
    QCOMPARE(order(), QStringLiteral("1,2,3"));
    QCOMPARE(TBSettings::stringValue(TBSettings::SortDescriptorColumn), QStringLiteral("default"));
    QCOMPARE(TBSettings::boolValue(TBSettings::SortDescriptorAscending), true);
    // A section below zero or past the last column both mean that no column shows the indicator.
    QVERIFY(header->sortIndicatorSection() < 0 || header->sortIndicatorSection() >= model.columnCount());

    // Another column sorts alone; the actions column sorts nothing.
    click(duration);
    // Duration is sorted again by the click before, so this one has to replace a sort in force and
    // not just start one.
    click(TBResultList::ArtistColumn);
    QCOMPARE(TBSettings::stringValue(TBSettings::SortDescriptorColumn), QStringLiteral("artist"));
    QCOMPARE(header->sortIndicatorSection(), int(TBResultList::ArtistColumn));
    click(TBResultList::ActionsColumn);
    QCOMPARE(TBSettings::stringValue(TBSettings::SortDescriptorColumn), QStringLiteral("artist"));
    // A header that shows a sort indicator moves it to the clicked section by itself, so it has to
    // be put back on the artist column.
    QCOMPARE(header->sortIndicatorSection(), int(TBResultList::ArtistColumn));
}

QTEST_MAIN(TestResultsModel)
#include "tst_resultsmodel.moc"
