/*
 * Drives the results table and the downloads table as real widgets and checks what they show,
 * paint, redraw and emit. The results tests share one fixture: a download queue feeds a result
 * list, the list feeds a model, and the model feeds a view that records its hover redraws; two
 * further members stand for the current row and the playing track. That fixture is torn down
 * before each test and built again on demand, and mouse events then go straight to the viewport.
 * The downloads tests build their own queue, model and view. Assertions compare cell data, emitted
 * signals, recorded rectangles or sampled pixels, and the last test opens the main window to
 * compare its headers with roomier copies.
 */
#include "TBFakePlaybackEngine.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "app/TBMainWindow.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "search/TBSearchRequests.h"
#include "ui/TBActionsCell.h"
#include "ui/TBColor.h"
#include "ui/TBDownloadCell.h"
#include "ui/TBDownloadCellDelegate.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBTableLook.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

namespace {

using Cell = QPair<int, int>; // row, column

// A results view that records every hover redraw it asks for.
class RecordingResultsView : public TBResultsTableView {
public:
    // Rectangles in viewport coordinates, in the order they were asked for. The list grows until a
    // test clears it, so a test clears it before the step it wants to look at alone.
    QList<QRect> updatedRects;

    // Turns the recorded rectangles back into cells with the layout as it is now, not as it was
    // when they were recorded. A rectangle that is not exactly one cell becomes (-1, -1), which
    // matches no expected cell, so a redraw that is too wide or too narrow fails the comparison.
    QList<Cell> updatedCells() const {
        QList<Cell> cells;
        for (const QRect &rect : updatedRects) {
            const QModelIndex index = indexAt(rect.center());
            // A redraw covers exactly one cell.
            cells << (visualRect(index) == rect ? Cell(index.row(), index.column()) : Cell(-1, -1));
        }
        return cells;
    }

protected:
    // Records first and then forwards, so the real redraw still takes place.
    // hoverRepaintsNothingElse depends on that, because it looks at the paint events that follow.
    void updateCell(const QRect &rect) override {
        updatedRects << rect;
        TBResultsTableView::updateCell(rect);
    }
};

// Collects the regions that a widget is really painted in.
class PaintRecorder : public QObject {
public:
    // Union of the painted areas. Overlapping or repeated paints merge, so it tells where painting
    // happened but not how often; the counter below tells that.
    QRegion region;
    int paints = 0;

    // Reads the region while the event is being delivered, the only time it is valid, and returns
    // false so that the watched widget still receives the event and paints itself.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

// The event is sent, not posted: the view has handled it by the time this returns, and hover state
// can be checked on the next line. The real cursor stays where it is. The changed button is
// NoButton, as for any move; the buttons argument tells which ones are held, which makes the move
// a drag.
void moveMouse(QWidget *viewport, const QPoint &point, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent event(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Delivered at once like moveMouse, so no waiting is needed before the hover state is checked.
void leaveWidget(QWidget *viewport) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(viewport, &event);
}

// Compares channel by channel and ignores alpha. With the default tolerance a white expectation
// accepts channel values from 253 to 255, which absorbs rounding in painting but not a different
// tint.
bool nearColor(QRgb pixel, const QColor &expected, int tolerance = 2) {
    return qAbs(qRed(pixel) - expected.red()) <= tolerance &&
           qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// An invalid colour gives an empty string, so a data row can write "" for "no colour". A valid one
// loses its leading # and is upper-cased: #cdd5da becomes CDD5DA.
QString hexOf(const QColor &color) {
    return color.isValid() ? color.name().mid(1).toUpper() : QString();
}

// The cells whose look depends on the hover. The order matters as well as the set, because the
// tests compare lists: the view has to redraw them in this sequence within a row.
const QList<int> kHoverColumns = {TBResultList::ActionsColumn, TBResultList::KbpsColumn,
                                  TBResultList::SizeColumn};

// The redraws expected for one row that gains or loses the hover. Two calls joined with + describe
// a move from one row to another, old row first.
QList<Cell> hoverCells(int row) {
    QList<Cell> cells;
    for (int column : kHoverColumns)
        cells << Cell(row, column);
    return cells;
}

// The section's picture, as the header paints it.
QImage sectionImage(QHeaderView *header, int column) {
    // Uses the viewport position, so a header that is scrolled sideways still yields the right
    // section. The fixed format without alpha lets two pictures be compared directly with ==.
    return header
        ->grab(
            QRect(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The last x of the picture where something other than the background is drawn, leaving out the
// section's borders (the last column and the last row); -1 when nothing is.
int lastInk(const QImage &image) {
    // The reference pixel comes from the top row at half the width, on the assumption that the
    // title's glyphs do not reach up to the first pixel row. The scan then runs from right to
    // left, so the first differing column it meets is the last one with ink.
    const QRgb background = image.pixel(image.width() / 2, 0);
    for (int x = image.width() - 2; x >= 0; --x) {
        for (int y = 0; y < image.height() - 1; ++y) {
            if (image.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

} // namespace

// Qt Test runs each private slot as a test, except for the special names: initTestCase runs once
// at the start, init before each test and each of its data rows, and a slot ending in _data
// supplies the rows for the test of the same name.
class TestTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void resultsColumnTexts_data();
    void resultsColumnTexts();
    void actionsCellImages_data();
    void actionsCellImages();
    void downloadButtonHidden_data();
    void downloadButtonHidden();
    void buttonHitTesting_data();
    void buttonHitTesting();
    void buttonClicks_data();
    void buttonClicks();
    void clickNeedsPressAndReleaseOnOneButton();

    void hoverRedrawsOnlyHoverCells();
    void hoverRepaintsNothingElse();
    void hoverFollowsScrolling();
    void scrollingReportsShownRows();
    void hoverEndsOutsideAndOnLeave();
    void rowLook_data();
    void rowLook();

    void downloadColumns_data();
    void downloadColumns();
    void downloadBarOverrunStaysInside();
    void downloadsViewPaintsEveryStatus();

    void focusedRowIsFramed_data();
    void focusedRowIsFramed();

    void headersFitTheirText_data();
    void headersFitTheirText();

private:
    // A results view of n tracks, shown and laid out; track i has artist
    // "Artist i", unknown size and bitrate unless given.
    void makeResults(int count);
    // An entry of the download list made from this track.
    void addDownload(const TBAudioItemPtr &track, DownloadStatus status);

    // Holds the settings written during the run and is deleted together with its contents. Being
    // the first member, it is destroyed after all the others.
    QTemporaryDir m_dir;
    TBTestPlayer m_player;
    // This and the next three members are declared in the order they depend on each other, so
    // destruction runs from the view back to the queue, the same order init() uses.
    std::unique_ptr<TBDownloadQueue> m_downloads;
    std::unique_ptr<TBSearchRequests> m_controller;
    std::unique_ptr<TBResultsModel> m_model;
    std::unique_ptr<RecordingResultsView> m_view;
    // Read by the view's current-row callback each time it is called, so a test can change it
    // after the view exists. -1 matches no row.
    int m_currentRow = -1;
    // The track that counts as playing, or null for none. The view's callback compares it by URL,
    // not by pointer.
    TBAudioItemPtr m_playing;
};

// The settings are redirected before anything else touches them, so a run does not alter the
// user's own. English is installed because the expected texts of the download table, such as "In
// queue", are written in it.
void TestTables::initTestCase() {
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.path());
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
}

// Gives each data row a fresh start: stored settings are wiped, then the registered defaults are
// dropped and registered anew, so a value set by one test, such as UseFullPaths, does not reach
// the next. The view goes first and the queue last because each object was built on a pointer to
// the one after it.
void TestTables::init() {
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
              QStringLiteral("tunebox"))
        .clear();
    TBSettings::clearRegisteredDefaults();
    TBSettings::registerDefaults();
    m_view.reset();
    m_model.reset();
    m_controller.reset();
    m_downloads.reset();
    m_currentRow = -1;
    m_playing.reset();
}

// Needs makeResults to have run, since the queue is null before that. Status and track are set
// before the entry joins the queue, and the new list is the old one plus this entry, so earlier
// entries stay.
void TestTables::addDownload(const TBAudioItemPtr &track, DownloadStatus status) {
    auto *download = new TBDownloadItem;
    download->setStatus(status);
    download->setAudioItem(track);
    m_downloads->setDownloads(m_downloads->downloads() + QList<TBDownloadItem *>{download});
}

// Builds the chain from the bottom up: queue, result list, tracks, model, view. It returns once
// the window is exposed, so the cell rectangles that tests ask for afterwards come from a finished
// layout. Each track gets a URL of its own, which is what lets the playing callback tell the rows
// apart.
void TestTables::makeResults(int count) {
    m_downloads = std::make_unique<TBDownloadQueue>(&m_player, &m_player);
    m_controller = std::make_unique<TBSearchRequests>(nullptr);
    m_controller->resultList()->setDownloads(m_downloads.get());
    QList<TBAudioItemPtr> items;
    for (int i = 0; i < count; ++i) {
        items << std::make_shared<TBAudioItem>(QStringLiteral("Artist %1").arg(i),
                                               QStringLiteral("Title %1").arg(i), 200 + i, 0, 0,
                                               QStringLiteral("http://127.0.0.1:1/%1.mp3").arg(i),
                                               QString::number(i + 1), QStringLiteral("7"), false);
    }
    m_controller->resultList()->replaceResults(items);
    m_model = std::make_unique<TBResultsModel>(m_controller->resultList());
    m_view = std::make_unique<RecordingResultsView>();
    m_view->setModel(m_model.get());
    // Both callbacks capture the fixture and read its members when called, so setting m_currentRow
    // or m_playing after this point takes effect at the view's next question, with no signal
    // needed.
    m_view->setCurrentRowTest([this](int row) { return row == m_currentRow; });
    m_view->setPlayingTest(
        [this](const TBAudioItem &item) { return m_playing && m_playing->url() == item.url(); });
    // The height leaves free space under eight rows of 28 pixels (224 in all), which
    // hoverRedrawsOnlyHoverCells needs to find a point below the last row.
    m_view->resize(640, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// ---- results table: texts, pictures, buttons ----

void TestTables::resultsColumnTexts_data() {
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("kbps");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("durationText");
    QTest::addColumn<QString>("kbpsText");
    QTest::addColumn<QString>("sizeText");

    // 125 seconds are 2 minutes and 5 seconds, hence 02:05; 5242880 bytes divided by 1048576 give
    // 5.00.
    QTest::newRow("known") << qint64(125) << qint64(320) << qint64(5242880) << false << "02:05"
                           << "320 kbps"
                           << "5.00 Мб";
    QTest::newRow("known, hovered") << qint64(125) << qint64(320) << qint64(5242880) << true << "02:05"
                                    << "320 kbps"
                                    << "5.00 Мб";
    // 3725 seconds are 3600 + 2 * 60 + 5, so an hours part appears without a leading zero:
    // 1:02:05. A bitrate or size of 0 means unknown and shows as nothing at rest and as a question
    // mark under the pointer.
    QTest::newRow("unknown") << qint64(3725) << qint64(0) << qint64(0) << false << "1:02:05"
                             << ""
                             << "";
    QTest::newRow("unknown, hovered") << qint64(3725) << qint64(0) << qint64(0) << true << "1:02:05"
                                      << "?"
                                      << "?";
}

// Changes the track after the model was built and reads the texts back through the view's model,
// so it also relies on the model reading the shared track instead of a copy of its values. The
// pointer goes to the title cell although the question marks appear in other columns, because
// hovering counts for the whole row.
void TestTables::resultsColumnTexts() {
    QFETCH(qint64, duration);
    QFETCH(qint64, kbps);
    QFETCH(qint64, size);
    QFETCH(bool, hovered);

    makeResults(3);
    const TBAudioItemPtr item = m_model->audioItem(1);
    item->setDuration(duration);
    item->setKbps(kbps);
    item->setSize(size);
    if (hovered)
        moveMouse(m_view->viewport(),
                  m_view->visualRect(m_model->index(1, TBResultList::TitleColumn)).center());
    QCOMPARE(m_view->hoverRow(), hovered ? 1 : -1);

    auto text = [this](int column) { return m_view->model()->index(1, column).data().toString(); };
    QCOMPARE(text(TBResultList::ArtistColumn), QStringLiteral("Artist 1"));
    QCOMPARE(text(TBResultList::TitleColumn), QStringLiteral("Title 1"));
    QTEST(text(TBResultList::DurationColumn), "durationText");
    QTEST(text(TBResultList::KbpsColumn), "kbpsText");
    QTEST(text(TBResultList::SizeColumn), "sizeText");
    // The neighbour row never shows the question marks.
    QCOMPARE(m_view->model()->index(2, TBResultList::KbpsColumn).data().toString(), QString());
}

// An expected image is a symbol and a colour. The playing flag picks between play and pause. The
// play symbol is black when the row is hovered or current, while the download symbol is black only
// when it is hovered, which is why "current, paused" has one black and one gray image.
void TestTables::actionsCellImages_data() {
    QTest::addColumn<bool>("play");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("playImage");
    QTest::addColumn<QString>("downloadImage");

    QTest::newRow("at rest") << false << false << false << "a_play@gray"
                             << "a_download@gray";
    QTest::newRow("hovered") << false << true << false << "a_play@black"
                             << "a_download@black";
    QTest::newRow("current, paused") << false << false << true << "a_play@black"
                                     << "a_download@gray";
    QTest::newRow("current, playing") << true << false << true << "a_pause@black"
                                      << "a_download@gray";
    QTest::newRow("playing, hovered") << true << true << true << "a_pause@black"
                                      << "a_download@black";
    // The same track in another row while it plays: pause, at rest.
    QTest::newRow("playing elsewhere") << true << false << false << "a_pause@gray"
                                       << "a_download@gray";
}

// Checks the decision twice: on a cell built directly from the three flags, and on a cell the view
// builds after it has worked out the same flags from pointer, current row and playing track.
void TestTables::actionsCellImages() {
    QFETCH(bool, play);
    QFETCH(bool, hovered);
    QFETCH(bool, current);
    const TBActionsCell cell(std::make_shared<TBAudioItem>("a", "t", 1, 0, 0, "u", "1", "1", false), play,
                             hovered, current);
    QTEST(cell.shownPlayImage(), "playImage");
    QTEST(cell.shownDownloadImage(), "downloadImage");

    // The same decision through the view: pointer, current row and player.
    makeResults(3);
    // In the "playing elsewhere" case the current row stays -1 while m_playing is this row's
    // track, so the row shows a gray pause symbol: playing and current are independent of each
    // other.
    m_currentRow = current ? 1 : -1;
    if (play)
        m_playing = m_model->audioItem(1);
    if (hovered)
        moveMouse(m_view->viewport(),
                  m_view->visualRect(m_model->index(1, TBResultList::ArtistColumn)).center());
    QTEST(m_view->actionsCell(1).shownPlayImage(), "playImage");
    QTEST(m_view->actionsCell(1).shownDownloadImage(), "downloadImage");
}

// -1 stands for a track with no entry in the queue. Of the statuses listed, only "file not found"
// leaves the button visible; a completed download hides it just as a running one does.
void TestTables::downloadButtonHidden_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("no download") << -1 << false;
    QTest::newRow("connecting") << int(DownloadStatusConnecting) << true;
    QTest::newRow("in queue") << int(DownloadStatusInQueue) << true;
    QTest::newRow("downloading") << int(DownloadStatusDownloading) << true;
    QTest::newRow("paused") << int(DownloadStatusPaused) << true;
    QTest::newRow("completed") << int(DownloadStatusCompleted) << true;
    QTest::newRow("file not found") << int(DownloadStatusFileNotFound) << false;
}

// Ties the look to the behaviour: where the button is hidden, a press at its usual place must hit
// no button at all. The cell is asked for again after the queue is emptied, because the answer
// depends on the queue at that moment.
void TestTables::downloadButtonHidden() {
    QFETCH(int, status);
    QFETCH(bool, hidden);
    makeResults(1);
    if (status >= 0)
        addDownload(m_model->audioItem(0), DownloadStatus(status));
    const TBActionsCell cell = m_view->actionsCell(0);
    QCOMPARE(cell.downloadButtonHidden(), hidden);
    // No download button to press where it would be.
    const QRect rect(0, 0, TBActionsCell::kPreferredWidth, 28);
    QCOMPARE(cell.buttonAt(rect, TBActionsCell::downloadButtonRect(rect).center()),
             hidden ? TBActionsCell::NoButton : TBActionsCell::DownloadButton);

    // Removing the entry brings the button back.
    m_downloads->setDownloads({});
    QVERIFY(!m_view->actionsCell(0).downloadButtonHidden());
    // With no status at all the rule answers "not hidden", the same result the view gives for a
    // track without an entry.
    QVERIFY(!TBActionsCell::downloadButtonHiddenFor(std::nullopt));
}

void TestTables::buttonHitTesting_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("button");
    // A 64 x 28 cell at (0, 100): play at x 8..27, download at x 34..53, y 104..123.
    QTest::newRow("play centre") << QPoint(18, 114) << int(TBActionsCell::PlayButton);
    // The edge cases pin down inclusive bounds. A button is 20 pixels square: x 8 to 27 belongs to
    // play, and for download 53 is the last hit and 54 the first miss. Vertically (28 - 20) / 2
    // leaves 4 pixels, so a cell that starts at 100 has its buttons from 104 to 123.
    QTest::newRow("play top left") << QPoint(8, 104) << int(TBActionsCell::PlayButton);
    QTest::newRow("play bottom right") << QPoint(27, 123) << int(TBActionsCell::PlayButton);
    QTest::newRow("left margin") << QPoint(7, 114) << int(TBActionsCell::NoButton);
    QTest::newRow("gap") << QPoint(30, 114) << int(TBActionsCell::NoButton);
    QTest::newRow("download centre") << QPoint(44, 114) << int(TBActionsCell::DownloadButton);
    QTest::newRow("download right edge") << QPoint(53, 114) << int(TBActionsCell::DownloadButton);
    QTest::newRow("right margin") << QPoint(54, 114) << int(TBActionsCell::NoButton);
    QTest::newRow("above the buttons") << QPoint(18, 103) << int(TBActionsCell::NoButton);
    QTest::newRow("below the buttons") << QPoint(18, 124) << int(TBActionsCell::NoButton);
    QTest::newRow("outside the cell") << QPoint(18, 90) << int(TBActionsCell::NoButton);
}

// The cell starts at y = 100 instead of 0, so a hit test that forgot to add the cell's own origin
// would fail here.
void TestTables::buttonHitTesting() {
    QFETCH(QPoint, point);
    QFETCH(int, button);
    const TBActionsCell cell(std::make_shared<TBAudioItem>("a", "t", 1, 0, 0, "u", "1", "1", false), false,
                             false, false);
    QCOMPARE(int(cell.buttonAt(QRect(0, 100, 64, 28), point)), button);
}

// An empty signal name means that the click must emit nothing. This covers a press where a hidden
// download button would be and a press on an ordinary text cell.
void TestTables::buttonClicks_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<QString>("signal");

    QTest::newRow("play") << int(TBResultList::ActionsColumn) << int(TBActionsCell::PlayButton) << false
                          << false << "play";
    QTest::newRow("pause") << int(TBResultList::ActionsColumn) << int(TBActionsCell::PlayButton) << true
                           << false << "pause";
    QTest::newRow("download") << int(TBResultList::ActionsColumn) << int(TBActionsCell::DownloadButton)
                              << false << false << "download";
    QTest::newRow("hidden download") << int(TBResultList::ActionsColumn) << int(TBActionsCell::DownloadButton)
                                     << false << true << "";
    QTest::newRow("text cell") << int(TBResultList::TitleColumn) << int(TBActionsCell::NoButton) << false
                               << false << "";
}

// Records all three signals in one list, so a wrong signal or a second one shows up as well as a
// missing one. The click lands at the centre of the chosen button, or at the centre of the cell
// when the data row names none.
void TestTables::buttonClicks() {
    QFETCH(int, column);
    QFETCH(int, button);
    QFETCH(bool, playing);
    QFETCH(bool, downloading);
    QFETCH(QString, signal);

    makeResults(4);
    const int row = 2;
    const TBAudioItemPtr item = m_model->audioItem(row);
    if (playing) {
        // Both are set before the click, since the view asks for the playing track to decide
        // between the play and the pause signal.
        m_playing = item;
        m_currentRow = row;
    }
    if (downloading)
        addDownload(item, DownloadStatusDownloading);
    QList<QPair<QString, TBActionsCellRef>> emitted;
    connect(m_view.get(), &TBResultsTableView::playButtonClicked, this, [&](const TBActionsCellRef &cell) {
        emitted.append({QStringLiteral("play"), cell});
    });
    connect(m_view.get(), &TBResultsTableView::pauseButtonClicked, this, [&](const TBActionsCellRef &cell) {
        emitted.append({QStringLiteral("pause"), cell});
    });
    connect(m_view.get(), &TBResultsTableView::downloadButtonClicked, this,
            [&](const TBActionsCellRef &cell) {
                emitted.append({QStringLiteral("download"), cell});
            });

    const QRect rect = m_view->visualRect(m_model->index(row, column));
    QPoint point = rect.center();
    if (button == TBActionsCell::PlayButton)
        point = TBActionsCell::playButtonRect(rect).center();
    else if (button == TBActionsCell::DownloadButton)
        point = TBActionsCell::downloadButtonRect(rect).center();
    // Sends press and release at the same point, which is what the view requires for a click;
    // clickNeedsPressAndReleaseOnOneButton covers the cases where the two differ.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);

    if (signal.isEmpty()) {
        QVERIFY(emitted.isEmpty());
    } else {
        QCOMPARE(emitted.size(), 1);
        QCOMPARE(emitted.at(0).first, signal);
        QCOMPARE(emitted.at(0).second.row, row);
        // Compares shared pointers, so the signal must carry the very track object of the row and
        // not an equal copy.
        QCOMPARE(emitted.at(0).second.audioItem, item);
        // A button click leaves the selection alone.
        QVERIFY(!m_view->selectionModel()->isRowSelected(row, {}));
    }
    // The counterpart of the selection check above: a click on a text cell does select its row, so
    // an unselected row after a button click is not simply a table that never selects.
    if (column != TBResultList::ActionsColumn)
        QVERIFY(m_view->selectionModel()->isRowSelected(row, {}));
}

// A click counts when press and release hit the same button in the same row. The first pair
// differs in the button, the second in the row. Nothing is playing here, so a play button could
// only emit the play signal and the pause signal needs no counter.
void TestTables::clickNeedsPressAndReleaseOnOneButton() {
    makeResults(4);
    int clicks = 0;
    connect(m_view.get(), &TBResultsTableView::playButtonClicked, this, [&] { ++clicks; });
    connect(m_view.get(), &TBResultsTableView::downloadButtonClicked, this, [&] { ++clicks; });
    const QRect rect = m_view->visualRect(m_model->index(1, TBResultList::ActionsColumn));
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, TBActionsCell::playButtonRect(rect).center());
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {},
                        TBActionsCell::downloadButtonRect(rect).center());
    QCOMPARE(clicks, 0);
    // Pressed on row 1's play button, released on row 2's.
    const QRect below = m_view->visualRect(m_model->index(2, TBResultList::ActionsColumn));
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, TBActionsCell::playButtonRect(rect).center());
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {},
                        TBActionsCell::playButtonRect(below).center());
    QCOMPARE(clicks, 0);
}

// ---- results table: hover ----

void TestTables::hoverRedrawsOnlyHoverCells() {
    makeResults(8);
    QWidget *viewport = m_view->viewport();
    auto rowCentre = [this](int row) {
        return m_view->visualRect(m_model->index(row, TBResultList::TitleColumn)).center();
    };

    moveMouse(viewport, rowCentre(3));
    QCOMPARE(m_view->hoverRow(), 3);
    // The pointer came from outside the table, so there is no old row to redraw and the list holds
    // the new row's three cells alone.
    QCOMPARE(m_view->updatedCells(), hoverCells(3));

    // Moving within the row redraws nothing.
    m_view->updatedRects.clear();
    // Five pixels down stays inside the row, and 40 to the side may cross into another column;
    // neither matters while the row stays the same.
    moveMouse(viewport, rowCentre(3) + QPoint(40, 5));
    QVERIFY(m_view->updatedRects.isEmpty());

    // From row 3 to row 4: the old row's cells, then the new row's.
    moveMouse(viewport, rowCentre(4));
    QCOMPARE(m_view->hoverRow(), 4);
    // After a completed move the remembered row has caught up with the hovered one. It is the row
    // whose cells are redrawn on the next change.
    QCOMPARE(m_view->prevRow(), 4);
    QCOMPARE(m_view->updatedCells(), hoverCells(3) + hoverCells(4));
    QCOMPARE(m_model->hoverRow(), 4);

    // Below the last row there is no row under the pointer.
    m_view->updatedRects.clear();
    // The top of row 7, plus its 28 pixels, plus 10: a point inside the viewport but under the
    // last row. Only the cells of the row being left are redrawn, as there is no new one.
    moveMouse(viewport, QPoint(100, m_view->rowViewportPosition(7) + 28 + 10));
    QCOMPARE(m_view->hoverRow(), -1);
    QCOMPARE(m_view->updatedCells(), hoverCells(4));
}

// Goes one step further than the test before it: that one checks what the view asks for, this one
// what Qt really paints. The regions must be equal, so a single pixel outside the six cells fails.
void TestTables::hoverRepaintsNothingElse() {
    makeResults(8);
    QWidget *viewport = m_view->viewport();
    auto rowCentre = [this](int row) {
        return m_view->visualRect(m_model->index(row, TBResultList::TitleColumn)).center();
    };
    moveMouse(viewport, rowCentre(3));
    // Lets the paint caused by the first hover happen now. Otherwise it would arrive after the
    // recorder is installed and be counted with the second move.
    QCoreApplication::processEvents();

    PaintRecorder recorder;
    viewport->installEventFilter(&recorder);
    moveMouse(viewport, rowCentre(4));
    // A requested update is painted later from the event loop, so the test waits for the first
    // paint and then lets any remaining ones through before it compares.
    QTRY_VERIFY(recorder.paints > 0);
    QCoreApplication::processEvents();
    QRegion expected;
    for (const Cell &cell : hoverCells(3) + hoverCells(4))
        expected += m_view->visualRect(m_model->index(cell.first, cell.second));
    QCOMPARE(recorder.region, expected);
    viewport->removeEventFilter(&recorder);
}

void TestTables::hoverFollowsScrolling() {
    makeResults(100);
    m_model->audioItem(2)->setKbps(256); // a known bitrate keeps its text
    QWidget *viewport = m_view->viewport();
    const QPoint pointer = m_view->visualRect(m_model->index(2, TBResultList::TitleColumn)).center();
    moveMouse(viewport, pointer);
    QCOMPARE(m_view->hoverRow(), 2);
    m_view->updatedRects.clear();

    // Ten rows scroll away under the still pointer.
    m_view->verticalScrollBar()->setValue(10 * TBTableLook::kRowHeight);
    QCOMPARE(m_view->rowAt(pointer.y()), 12);
    QCOMPARE(m_view->hoverRow(), 12);
    QCOMPARE(m_model->hoverRow(), 12);
    QCOMPARE(m_model->index(12, TBResultList::KbpsColumn).data().toString(), QStringLiteral("?"));
    // Row 2 is out of sight; only the new row's cells are redrawn.
    QCOMPARE(m_view->updatedCells(), hoverCells(12));
    // The look has to move along with the hover: row 12 gets the black symbol, and row 2, though
    // not redrawn, answers with the gray one when asked again.
    QCOMPARE(m_view->actionsCell(12).shownDownloadImage(), QStringLiteral("a_download@black"));
    QCOMPARE(m_view->actionsCell(2).shownDownloadImage(), QStringLiteral("a_download@gray"));
}

void TestTables::scrollingReportsShownRows() {
    makeResults(100);
    QSignalSpy shown(m_view.get(), &TBResultsTableView::visibleRowsChanged);
    // Counts the rows that fit completely. The view may report up to two more, as a row can be cut
    // off at the top and another at the bottom.
    const int fit = m_view->viewport()->height() / TBTableLook::kRowHeight;
    QCOMPARE(m_view->firstVisibleRow(), 0);
    QVERIFY(m_view->visibleRowCount() >= fit && m_view->visibleRowCount() <= fit + 2);

    m_view->verticalScrollBar()->setValue(10 * TBTableLook::kRowHeight);
    // The signal carries the first shown row and the number of shown rows. It must come exactly
    // once for one scroll, and scrolling sideways below must not add another.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.last().at(0).toInt(), 10);
    QCOMPARE(shown.last().at(1).toInt(), m_view->visibleRowCount());
    // A sideways scroll shows the same rows.
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
    QCOMPARE(shown.size(), 1);

    // A taller window shows more rows.
    const int before = m_view->visibleRowCount();
    // Growing by exactly five row heights shows exactly five more rows, wherever the partly
    // visible ones lie, as long as enough rows follow; with 100 rows and the first at 10 they do.
    // The test waits because the layout may settle after the resize call returns.
    m_view->resize(m_view->width(), m_view->height() + 5 * TBTableLook::kRowHeight);
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.last().at(1).toInt(), before + 5);
}

void TestTables::hoverEndsOutsideAndOnLeave() {
    makeResults(8);
    QWidget *viewport = m_view->viewport();
    const QPoint row4 = m_view->visualRect(m_model->index(4, TBResultList::TitleColumn)).center();
    moveMouse(viewport, row4);
    m_view->updatedRects.clear();

    leaveWidget(viewport);
    // Leaving must reset the view's hovered row, its remembered row and the model's hovered row
    // together. If the model kept its row, the question marks would stay on screen after the
    // pointer is gone.
    QCOMPARE(m_view->hoverRow(), -1);
    QCOMPARE(m_view->prevRow(), -1);
    QCOMPARE(m_model->hoverRow(), -1);
    QCOMPARE(m_view->updatedCells(), hoverCells(4));
    QCOMPARE(m_model->index(4, TBResultList::SizeColumn).data().toString(), QString());

    // Leaving again redraws nothing.
    m_view->updatedRects.clear();
    leaveWidget(viewport);
    QVERIFY(m_view->updatedRects.isEmpty());

    // A drag that runs out of the table ends the hover look too.
    moveMouse(viewport, row4);
    m_view->updatedRects.clear();
    // While a button is held, Qt keeps sending moves to the widget where the press began, even
    // from outside it, and no leave event comes. The view must therefore notice by itself that y
    // lies beyond the viewport.
    moveMouse(viewport, QPoint(row4.x(), viewport->height() + 40), Qt::LeftButton);
    QCOMPARE(m_view->hoverRow(), -1);
    QCOMPARE(m_view->updatedCells(), hoverCells(4));
}

void TestTables::rowLook_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("look");
    QTest::newRow("plain") << false << false << int(TBTableLook::PlainRow);
    QTest::newRow("current") << false << true << int(TBTableLook::CurrentRow);
    QTest::newRow("selected") << true << false << int(TBTableLook::SelectedRow);
    // Selection wins over the current row, so a row that is both looks the same as one that is
    // only selected.
    QTest::newRow("selected current") << true << true << int(TBTableLook::SelectedRow);
}

// Checks the choice of look as a plain function first and then in the painted table. The current
// row and the selection are set before the grab, because the look is decided while the rows are
// being painted.
void TestTables::rowLook() {
    QFETCH(bool, selected);
    QFETCH(bool, current);
    QFETCH(int, look);
    QCOMPARE(int(TBTableLook::rowLook(selected, current)), look);

    // As painted: sample the row above its text, at its left end and middle.
    makeResults(5);
    const int row = 2;
    if (current)
        m_currentRow = row;
    if (selected)
        m_view->selectRow(row);
    const QImage image = m_view->viewport()->grab().toImage();
    // Two pixels below the row's top edge lies above the text, so the samples hit the background
    // and not a letter.
    const int y = m_view->rowViewportPosition(row) + 2;
    const QRgb left = image.pixel(0, y);
    const QRgb middle = image.pixel(image.width() / 2, y);
    switch (look) {
    case TBTableLook::PlainRow:
        QVERIFY(nearColor(left, Qt::white) && nearColor(middle, Qt::white));
        break;
    case TBTableLook::CurrentRow:
        // The current row is still white at its left end and tinted in the middle, unlike the
        // selected row, which has the same colour at both places. That is why two samples are
        // needed to tell the looks apart.
        QVERIFY(nearColor(left, Qt::white));
        QVERIFY2(nearColor(middle, pxColorWithHexValue("e9f0f4")), qPrintable(QColor(middle).name()));
        break;
    case TBTableLook::SelectedRow:
        QVERIFY(nearColor(left, pxColorWithHexValue("c8e6f4")) &&
                nearColor(middle, pxColorWithHexValue("c8e6f4")));
        break;
    }
    // Other rows stay white.
    QVERIFY(nearColor(image.pixel(image.width() / 2, m_view->rowViewportPosition(row + 1) + 2), Qt::white));

    // Text is black, selected or not: the darkest pixel of the artist's cell.
    const QRect artist = m_view->visualRect(m_model->index(row, TBResultList::ArtistColumn));
    // Starts at white and keeps the lowest gray value in the cell. Smoothed glyph edges are gray,
    // so the limit of 40 asks for at least one nearly black pixel instead of pure black.
    int darkest = 255;
    for (int x = artist.left(); x <= artist.right(); ++x) {
        for (int yy = artist.top(); yy <= artist.bottom(); ++yy)
            darkest = qMin(darkest, qGray(image.pixel(x, yy)));
    }
    QVERIFY2(darkest < 40, qPrintable(QString::number(darkest)));
}

// ---- download table ----

void TestTables::downloadColumns_data() {
    // An empty barColor means the cell has no colour for the done share, as with entries that are
    // not started, still connecting or not found.
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("downloaded");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fullPaths");
    QTest::addColumn<QString>("barText");
    QTest::addColumn<float>("progress");
    QTest::addColumn<QString>("emptyColor");
    QTest::addColumn<QString>("barColor");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("sizeText");

    QTest::newRow("in queue") << int(DownloadStatusInQueue) << qint64(0) << qint64(5242880) << false
                              << "In queue" << 0.0f << "CDD5DA"
                              << ""
                              << "Artist - Song.mp3"
                              << "5.00 MB";
    QTest::newRow("connecting") << int(DownloadStatusConnecting) << qint64(0) << qint64(0) << false
                                << "Connecting..." << 0.0f << "CDD5DA"
                                << ""
                                << "Artist - Song.mp3"
                                << "0.00 MB";
    // 2621440 / 1048576 gives 2.50 MB, and 2621440 / 5242880 gives 0.5, which appears both as 50%
    // in the text and as the cell's progress.
    QTest::newRow("downloading") << int(DownloadStatusDownloading) << qint64(2621440) << qint64(5242880)
                                 << false << "2.50 MB [50%]" << 0.5f << "CDD5DA"
                                 << "0099DC"
                                 << "Artist - Song.mp3"
                                 << "5.00 MB";
    QTest::newRow("paused") << int(DownloadStatusPaused) << qint64(2621440) << qint64(5242880) << false
                            << "Paused 2.50 MB [50%]" << 0.5f << "CDD5DA"
                            << "CEDC00"
                            << "Artist - Song.mp3"
                            << "5.00 MB";
    // The one row with full paths switched on: the file column then shows the whole path instead
    // of the bare file name.
    QTest::newRow("completed, full paths") << int(DownloadStatusCompleted) << qint64(5242880)
                                           << qint64(5242880) << true << "5.00 MB" << 1.0f << "CDD5DA"
                                           << "4CDC00"
                                           << "/music/Artist - Song.mp3"
                                           << "5.00 MB";
    // Size 0 must give a progress of 0 here, not the result of a division by zero; the
    // "connecting" row covers the same case. This status also has an empty colour of its own.
    QTest::newRow("file not found") << int(DownloadStatusFileNotFound) << qint64(0) << qint64(0) << false
                                    << "File not found" << 0.0f << "D1868F"
                                    << ""
                                    << "Artist - Song.mp3"
                                    << "0.00 MB";
}

// Follows one entry through the model's texts, the cell made from its index and finally the
// painted bar. The entry is filled in completely before it joins the queue, and the path setting
// is stored before the model is asked for any text.
void TestTables::downloadColumns() {
    QFETCH(int, status);
    QFETCH(qint64, downloaded);
    QFETCH(qint64, size);
    QFETCH(bool, fullPaths);
    QFETCH(float, progress);

    TBSettings::setValue(TBSettings::UseFullPaths, fullPaths);
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    auto *item = new TBDownloadItem;
    item->setPath(QUrl::fromLocalFile(QStringLiteral("/music/Artist - Song.mp3")));
    item->setStatus(DownloadStatus(status));
    item->setSizeDownloaded(downloaded);
    item->setSize(size);
    item->setDuration(3725);
    item->setKbps(0);
    queue.setDownloads({item});
    TBDownloadsModel model(&queue);
    TBDownloadsTableView view;
    view.setModel(&model);

    auto data = [&](int column, int role = Qt::DisplayRole) {
        return view.model()->index(0, column).data(role);
    };
    QTEST(data(TBDownloadsModel::DownloadBarColumn).toString(), "barText");
    QTEST(data(TBDownloadsModel::FileColumn).toString(), "fileText");
    QCOMPARE(data(TBDownloadsModel::DurationColumn).toString(), QStringLiteral("1:02:05"));
    // Unlike the results table, this one writes out an unknown bitrate as "0 kbps" instead of
    // leaving the cell empty.
    QCOMPARE(data(TBDownloadsModel::KbpsColumn).toString(), QStringLiteral("0 kbps"));
    QTEST(data(TBDownloadsModel::SizeColumn).toString(), "sizeText");

    const TBDownloadCell cell =
        TBDownloadCell::fromIndex(view.model()->index(0, TBDownloadsModel::DownloadBarColumn));
    QCOMPARE(cell.progress(), progress);
    QTEST(hexOf(cell.emptyColor()), "emptyColor");
    QTEST(hexOf(cell.barColor()), "barColor");

    // The drawn bar: filled colour over the done share, the empty colour
    // beyond, rounded corners, white text.
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency lets the corner checks work: a pixel that still has alpha 0
    // was not touched, so the bar really is rounded there.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        cell.draw(&painter, QRectF(image.rect()), QApplication::font());
    }
    // On a bar 200 pixels wide, x = 10 lies at 5% and x = 190 at 95%. At progress 0.5 the first
    // sample must have the filled colour and the second the empty one; at 1.0 both are filled. The
    // samples sit at y = 3 to stay clear of the text.
    const QColor fill = cell.barColor().isValid() ? cell.barColor() : cell.emptyColor();
    QVERIFY(nearColor(image.pixel(10, 3), progress > 0.05f ? fill : cell.emptyColor()));
    QVERIFY(nearColor(image.pixel(190, 3), progress > 0.95f ? fill : cell.emptyColor()));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(199, 39)), 0);
    // Searches the middle row of the 40-pixel-high picture for white, which neither bar colour
    // contains, so a hit must come from the text. The wider tolerance allows for smoothed letters.
    bool white = false;
    for (int x = 0; x < 200 && !white; ++x)
        white = nearColor(image.pixel(x, 20), Qt::white, 10);
    QVERIFY(white);
}

// Progress is held between 0 and 1 whatever comes in: 1.4 becomes 1 and the filled part stops at
// the bar's edge. NaN needs its own care because every ordering comparison with it is false; it
// must end up as 0. A quarter of a 200-pixel bar is 50 pixels, measured from the bar's own left
// edge at 10.
void TestTables::downloadBarOverrunStaysInside() {
    TBDownloadCell cell;
    cell.setProgress(1.4f);
    QCOMPARE(cell.progress(), 1.0f);
    QCOMPARE(cell.filledRect(QRectF(10, 0, 200, 20)), QRectF(10, 0, 200, 20));
    cell.setProgress(std::numeric_limits<float>::quiet_NaN());
    QCOMPARE(cell.progress(), 0.0f);
    cell.setProgress(0.25f);
    QCOMPARE(cell.filledRect(QRectF(10, 0, 200, 20)), QRectF(10, 0, 50, 20));
}

void TestTables::downloadsViewPaintsEveryStatus() {
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    const QList<DownloadStatus> statuses = {DownloadStatusConnecting,  DownloadStatusInQueue,
                                            DownloadStatusDownloading, DownloadStatusPaused,
                                            DownloadStatusCompleted,   DownloadStatusFileNotFound};
    QList<TBDownloadItem *> items;
    for (DownloadStatus status : statuses) {
        auto *item = new TBDownloadItem;
        item->setPath(QUrl::fromLocalFile(QStringLiteral("/music/song%1.mp3").arg(int(status))));
        item->setStatus(status);
        item->setSize(4194304);
        // The completed entry is entirely done and the others a quarter: 1048576 / 4194304 = 0.25.
        // This places the two samples taken below on different sides of the boundary.
        item->setSizeDownloaded(status == DownloadStatusCompleted ? 4194304 : 1048576);
        items << item;
    }
    queue.setDownloads(items);
    TBDownloadsModel model(&queue);
    TBDownloadsTableView view;
    view.setModel(&model);
    view.resize(640, 260);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.viewport()->grab().toImage();

    for (int row = 0; row < statuses.size(); ++row) {
        const QModelIndex index = model.index(row, TBDownloadsModel::DownloadBarColumn);
        // Samples are taken relative to the bar's own rectangle, not the cell's. Two pixels below
        // its top edge they miss the text.
        const QRect bar = TBDownloadCellDelegate::barRect(view.visualRect(index));
        const QColor barColor = index.data(TBDownloadsModel::BarColorRole).value<QColor>();
        const QColor emptyColor = index.data(TBDownloadsModel::EmptyColorRole).value<QColor>();
        const int y = bar.top() + 2;
        // A quarter of the bar (at 10%) is done for the running ones.
        const QColor expectedStart = barColor.isValid() ? barColor : emptyColor;
        QVERIFY2(nearColor(image.pixel(bar.left() + bar.width() / 10, y), expectedStart),
                 qPrintable(QString::number(row)));
        // Eight pixels in from the right keeps clear of the rounded corner and lies far beyond the
        // quarter mark, so only the completed entry may show its filled colour there.
        const QColor expectedEnd = statuses.at(row) == DownloadStatusCompleted ? barColor : emptyColor;
        QVERIFY2(nearColor(image.pixel(bar.right() - 8, y), expectedEnd), qPrintable(QString::number(row)));
    }
}

void TestTables::focusedRowIsFramed_data() {
    QTest::addColumn<bool>("downloads");
    QTest::newRow("results") << false;
    QTest::newRow("downloads") << true;
}

// Takes three pictures of either table: without focus, with focus on row 1, and after the current
// row has moved to row 2. Each time it checks which rows carry the focus colour on their edges.
void TestTables::focusedRowIsFramed() {
    QFETCH(bool, downloads);
    // The table beside a field that has the keyboard first.
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setGeometry(0, 0, 640, 24);
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel downloadsModel(&queue);
    QTableView *view = nullptr;
    if (downloads) {
        QList<TBDownloadItem *> items;
        for (int i = 0; i < 5; ++i) {
            auto *item = new TBDownloadItem;
            item->setPath(QUrl::fromLocalFile(QStringLiteral("/music/song%1.mp3").arg(i)));
            item->setStatus(DownloadStatusCompleted);
            items << item;
        }
        queue.setDownloads(items);
        auto *table = new TBDownloadsTableView(&window);
        table->setModel(&downloadsModel);
        view = table;
    } else {
        makeResults(5);
        m_view->setParent(&window);
        view = m_view.get();
    }
    // The fixture's results view is the fixture's to delete.
    const auto giveBack = qScopeGuard([this, downloads] {
        // A parent widget deletes its children, while m_view is also owned by the fixture's
        // unique_ptr. The guard is created after the window and so runs before the window is
        // destroyed, even when a failed check returns early; without it the view would be deleted
        // twice.
        if (!downloads)
            m_view->setParent(nullptr);
    });
    view->setGeometry(0, 30, 640, 260);
    view->setCurrentIndex(view->model()->index(1, 1));
    window.resize(640, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The field takes the keyboard first, so the first picture shows a table that has a current
    // row but no focus. The frame must depend on both.
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    // The row's top and bottom edges, at its left end and in its middle.
    const auto framed = [view](const QImage &image, int row) {
        // The bottom edge is the row's last pixel line, top + height - 1; one line further would
        // already belong to the next row. Both edges have to match at both sampled places, so a
        // frame around a single cell does not pass.
        const int top = view->rowViewportPosition(row);
        const int bottom = top + view->rowHeight(row) - 1;
        for (const int x : {1, view->viewport()->width() / 2}) {
            if (!nearColor(image.pixel(x, top), TBTableLook::focusColor()) ||
                !nearColor(image.pixel(x, bottom), TBTableLook::focusColor()))
                return false;
        }
        return true;
    };
    const QImage unfocused = view->viewport()->grab().toImage();
    QVERIFY(!framed(unfocused, 1));

    // The keyboard coming repaints the whole row, not only the current cell.
    PaintRecorder recorder;
    view->viewport()->installEventFilter(&recorder);
    const auto rowRect = [view](int row) {
        return QRect(0, view->rowViewportPosition(row), view->viewport()->width(), view->rowHeight(row));
    };
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTRY_VERIFY(recorder.region.contains(rowRect(1)));
    const QImage focused = view->viewport()->grab().toImage();
    QVERIFY(framed(focused, 1));
    // The neighbours are checked too, because a frame drawn one pixel too high or too low would
    // show up on their edges.
    QVERIFY(!framed(focused, 0));
    QVERIFY(!framed(focused, 2));

    // Moving down (Ctrl keeps the selection) repaints the whole row the frame reaches, not only the
    // current cell.
    recorder.region = QRegion();
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(view->currentIndex().row(), 2);
    QTRY_VERIFY(recorder.region.contains(rowRect(2)));
    view->viewport()->removeEventFilter(&recorder);
    const QImage moved = view->viewport()->grab().toImage();
    QVERIFY(framed(moved, 2));
    QVERIFY(!framed(moved, 1));
}

void TestTables::headersFitTheirText_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("ru") << "ru";
}

// Every header shows its whole text in the window at its default size, with the sort indicator
// on that column or on another: its section looks, as far as the text reaches, as it does in a
// section far wider than the text.
void TestTables::headersFitTheirText() {
    QFETCH(QString, language);
    // Installed before the main window is created, so that its tables are built with titles in the
    // language under test.
    QVERIFY(TBTranslations::install(QLocale(language)));
    TBMainWindow window(new TBFakePlaybackEngine);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Counts the comparisons made, so the test cannot pass with its loops skipping everything.
    // Five result titles in two indicator states and five download titles in one give 5 * 2 + 5 =
    // 15.
    int checked = 0;
    for (QTableView *table : {static_cast<QTableView *>(window.resultsPane()->table()),
                              static_cast<QTableView *>(window.downloadsPane()->table())}) {
        QHeaderView *header = table->horizontalHeader();
        // The same header with room to spare.
        QTableView wide;
        TBTableLook::apply(&wide);
        // Shares the model of the real table, so the titles are the same and the section width is
        // the difference that matters.
        wide.setModel(table->model());
        QHeaderView *wideHeader = wide.horizontalHeader();
        // In this mode a section keeps the width it is given. The indicator setting is copied from
        // the real header so that both lay out their titles under the same conditions.
        wideHeader->setSectionResizeMode(QHeaderView::Interactive);
        wideHeader->setSortIndicatorShown(header->isSortIndicatorShown());
        for (int column = 0; column < header->count(); ++column)
            wide.setColumnWidth(column, 600);
        // Wide enough for all the sections at 600 pixels plus some room, so none of them needs
        // scrolling into view before it is grabbed.
        wide.resize(header->count() * 600 + 50, 200);
        wide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wide));

        for (int column = 0; column < header->count(); ++column) {
            const QString text = table->model()->headerData(column, Qt::Horizontal).toString();
            if (text.isEmpty())
                continue;
            // A title that still begins with this prefix is the translation key itself, which
            // means that the installed language has no text for it.
            QVERIFY2(!text.startsWith(QLatin1String("COLUMN_")), qPrintable(text));
            // Where the text ends, with the indicator (drawn at the far end) on no column.
            wideHeader->setSortIndicator(-1, Qt::AscendingOrder);
            const QImage roomy = sectionImage(wideHeader, column);
            const int end = lastInk(roomy);
            QVERIFY2(end > 0, qPrintable(text));
            // A header that shows sort indicators is checked twice per title: with the indicator
            // on the column itself, where it could cover the text, and on no column. Other headers
            // are checked once.
            const QList<int> sorted =
                header->isSortIndicatorShown() ? QList<int>{column, -1} : QList<int>{-1};
            for (const int sortColumn : sorted) {
                header->setSortIndicator(sortColumn, Qt::DescendingOrder);
                const QString what = QStringLiteral("\"%1\", sort indicator on %2").arg(text).arg(sortColumn);
                const QImage shown = sectionImage(header, column);
                // The section must be wider than the text by at least one pixel column, since its
                // last column is the border.
                QVERIFY2(shown.width() > end + 1, qPrintable(what + QStringLiteral(": section too narrow")));
                // Compares the pictures from the left edge up to the last inked column and leaves
                // out the bottom border line. A shortened title, a shifted one or an indicator
                // drawn over it would each change at least one pixel in that area.
                QVERIFY2(shown.copy(0, 0, end + 1, shown.height() - 1) ==
                             roomy.copy(0, 0, end + 1, roomy.height() - 1),
                         qPrintable(what + QStringLiteral(": text cut or covered")));
                ++checked;
            }
        }
        // Takes the indicator off the last checked column before the loop goes on to the next
        // table.
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // Five titles of the results (with and without the indicator), five of the downloads.
    QCOMPARE(checked, 15);
    TBTranslations::install(QLocale(QLocale::English));
}

// Supplies main() with an application object and runs the slots. The include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTables)
#include "tst_tables.moc"
