// "My playlists" in the window, signed in to a tunebox-sandbox: the pane lists the playlists when the
// panel first opens, opening one lists its tracks in the results, Ctrl+Up and a drag move a track of an
// own playlist (the results follow the service), a followed link offers Follow, and a track removed
// from my music comes back to its row with the banner's Undo.
#include "TBFakePlaybackEngine.h"
#include "TBSandboxSignIn.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBPlaylists.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlertView.h"
#include "ui/TBMyPlaylists.h"
#include "ui/TBPlaylistsView.h"
#include "ui/TBResultsMenu.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestMyPlaylists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void listedWhenFirstShown();
    void contextMenuListsThemWithoutThePane();
    void openAndMove();
    void fieldNamesTheOpenPlaylist();
    void followALink();
    void removeFromMyMusicWithUndo();
    void undoBringsBackSeveralRemoved();
    void undoPutsRowsBackInTheOpenPlaylist();
    void refusedPlaylistKeepsTheList();

private:
    QStringList rows() const;
    bool search(const std::function<void()> &start);
    // Opens the pane's playlist at `row` as a user does (the panel, then a double click on it);
    // whether its tracks were listed.
    bool openFromThePane(int row);
    void selectRow(int row);

    QTemporaryDir m_dir;
    TBSandboxSignIn m_service;
    std::unique_ptr<TBMainWindow> m_window;
};

void TestMyPlaylists::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_service.start(m_dir.path()));
}

void TestMyPlaylists::init() {
    QVERIFY(m_service.sandbox.control({{"reset", true}}));
    m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
    QVERIFY(m_service.signIn(m_window->application()));
    m_window->resize(1100, 720);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_service.sandbox.clearLog();
}

void TestMyPlaylists::cleanup() {
    m_window.reset();
    TBSettings::remove(TBSettings::GetMyMusicOnLogin);
}

QStringList TestMyPlaylists::rows() const {
    QStringList out;
    for (const TBAudioItemPtr &t : m_window->application()->resultList()->results())
        out << t->ownerId() + u'_' + t->vkID();
    return out;
}

bool TestMyPlaylists::search(const std::function<void()> &start) {
    QSignalSpy finished(m_window->application()->searchRequests(), &TBSearchRequests::searchFinished);
    start();
    return finished.wait(30000) && finished.first().first().toBool();
}

bool TestMyPlaylists::openFromThePane(int row) {
    m_window->searchPane()->searchBar()->clickAltSearchButton();
    QListWidget *list = m_window->myPlaylists()->view()->list();
    return QTest::qWaitFor([list] { return list->count() == 4; }, 20000) &&
           search([&] { Q_EMIT list->itemActivated(list->item(row)); });
}

void TestMyPlaylists::selectRow(int row) {
    TBResultsTableView *table = m_window->resultsPane()->table();
    table->setFocus();
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->setCurrentIndex(table->model()->index(row, 0));
}

void TestMyPlaylists::listedWhenFirstShown() {
    TBPlaylistsView *view = m_window->myPlaylists()->view();
    QCOMPARE(m_service.sandbox.requests("/method/audio.getPlaylists").size(),
             0); // nothing before it is shown
    m_window->searchPane()->searchBar()->clickAltSearchButton();
    QTRY_COMPARE(view->list()->count(), 4);
    QCOMPARE(view->list()->item(0)->text(), QString("Demo mix  —  4 tracks"));
    QVERIFY(view->list()->item(3)->text().endsWith("album"));
    // Its cover arrives through the cover cache.
    const auto middle = [view](int row) {
        return view->list()->item(row)->icon().pixmap(32, 32).toImage().pixelColor(16, 16);
    };
    const QColor placeholder = middle(2); // "Radio picks" has no cover
    QTRY_VERIFY(middle(0) != placeholder);
    // Shown again: not fetched again.
    m_window->searchPane()->searchBar()->clickAltSearchButton();
    m_window->searchPane()->searchBar()->clickAltSearchButton();
    QCOMPARE(m_service.sandbox.requests("/method/audio.getPlaylists").size(), 1);
}

// Signed in, with no look at My playlists yet: the results' context menu fetches the playlists and
// shows "Loading…" until they are there; a fetch that failed is asked again on the next opening.
void TestMyPlaylists::contextMenuListsThemWithoutThePane() {
    QVERIFY(search([&] { m_window->application()->searchRequests()->startSearchWithPhrase("%mymusic%"); }));
    QCOMPARE(m_service.sandbox.requests("/method/audio.getPlaylists").size(), 0);
    TBResultsMenu *menu = m_window->resultsPane()->menu();
    QMenu *add = menu->addToPlaylistMenu();
    const auto entries = [add] {
        QStringList texts;
        for (const QAction *action : add->actions())
            texts << action->text() + (action->isEnabled() ? "" : " (off)");
        return texts;
    };
    const QString loading = qtTrId("RESULTS_MENU_PLAYLISTS_LOADING") + " (off)";
    selectRow(0);

    QVERIFY(m_service.sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/method/audio.getPlaylists"}, {"status", 503}}}}}));
    menu->popupAtCursorRow();
    QCOMPARE(entries(), QStringList{loading});
    QVERIFY(add->isEnabled());
    QTRY_COMPARE(entries(), QStringList());
    QVERIFY(!add->isEnabled());
    menu->menu()->hide();

    QVERIFY(m_service.sandbox.control({{"clear_faults", true}}));
    menu->popupAtCursorRow();
    QCOMPARE(entries(), QStringList{loading});
    // Filled in while the menu is open: the own playlists, not the followed ones or the albums.
    QTRY_VERIFY(entries() != QStringList{loading});
    QCOMPARE(entries(), QStringList({"Demo mix", "Road songs"}));
    QVERIFY(add->isEnabled());
    QCOMPARE(m_service.sandbox.requests("/method/audio.getPlaylists").size(), 2);
    menu->menu()->hide();

    // Listed once: the next opening and the pane take the same list.
    menu->popupAtCursorRow();
    QCOMPARE(entries(), QStringList({"Demo mix", "Road songs"}));
    add->actions().first()->trigger();
    QTRY_COMPARE(m_service.sandbox.requests("/method/audio.addToPlaylist").size(), 1);
    menu->menu()->hide();
    m_window->searchPane()->searchBar()->clickAltSearchButton();
    QTRY_COMPARE(m_window->myPlaylists()->view()->list()->count(), 4);
    QCOMPARE(m_service.sandbox.requests("/method/audio.getPlaylists").size(), 2);
}

void TestMyPlaylists::openAndMove() {
    QVERIFY(openFromThePane(0));
    QVERIFY(!m_window->searchPane()->alternativeView()->isVisible());
    QCOMPARE(rows(), QStringList({"1001_10001", "1001_10002", "1001_10003", "-2002_70001"}));
    QVERIFY(m_window->myPlaylists()->isOwnPlaylistOpen());
    QVERIFY(m_window->resultsPane()->table()->rowDragging());

    // Ctrl+Up on the last row: the service first, then the rows.
    TBPlaylists *playlists = m_window->application()->playlists();
    QSignalSpy finished(playlists, &TBPlaylists::finished);
    selectRow(3);
    QTest::keyClick(m_window->resultsPane()->table(), Qt::Key_Up, Qt::ControlModifier);
    QVERIFY(finished.wait(20000));
    QCOMPARE(m_service.sandbox.playlistTracks(m_service.token, "1001", "1"),
             QStringList({"1001_10001", "1001_10002", "-2002_70001", "1001_10003"}));
    QTRY_COMPARE(rows(), m_service.sandbox.playlistTracks(m_service.token, "1001", "1"));
    QCOMPARE(m_window->resultsPane()->table()->selectionModel()->selectedRows().first().row(), 2);

    // A drag of the first row onto the last.
    TBResultsTableView *table = m_window->resultsPane()->table();
    const QPoint first = table->visualRect(table->model()->index(0, 2)).center();
    const QPoint last = table->visualRect(table->model()->index(3, 2)).center();
    QSignalSpy dragged(table, &TBResultsTableView::rowDragged);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseMove(table->viewport(), first + QPoint(0, 12));
    QTest::mouseMove(table->viewport(), last);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, last);
    QCOMPARE(dragged.size(), 1);
    QVERIFY(finished.wait(20000));
    QTRY_COMPARE(rows(), QStringList({"1001_10002", "-2002_70001", "1001_10003", "1001_10001"}));
    QCOMPARE(m_service.sandbox.playlistTracks(m_service.token, "1001", "1"), rows());

    // Another list: nothing to move, and Ctrl+Up moves the current row as in any table.
    QVERIFY(search([&] { m_window->application()->searchRequests()->startSearchWithPhrase("Midnight"); }));
    QVERIFY(!m_window->resultsPane()->table()->rowDragging());
    m_service.sandbox.clearLog();
    selectRow(1);
    QTest::keyClick(m_window->resultsPane()->table(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(m_window->resultsPane()->table()->currentIndex().row(), 0);
    QCOMPARE(m_window->resultsPane()->table()->selectionModel()->selectedRows().first().row(), 1);
    QCOMPARE(m_service.sandbox.requests("/method/audio.reorder").size(), 0);
}

// An opened playlist is no search: the field is emptied and names it, and Return there lists it
// again (not my music, which an empty field lists otherwise); a phrase typed searches as ever; an
// empty playlist says so rather than "nothing found for" the last phrase.
void TestMyPlaylists::fieldNamesTheOpenPlaylist() {
    QLineEdit *field = m_window->searchPane()->searchBar()->searchField();
    const auto typeAndReturn = [&](const QString &text) {
        return search([&] {
            field->setFocus();
            field->clear();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        });
    };
    QVERIFY(typeAndReturn("Midnight"));
    QVERIFY(openFromThePane(0));
    QCOMPARE(rows(), QStringList({"1001_10001", "1001_10002", "1001_10003", "-2002_70001"}));
    QCOMPARE(field->text(), QString());
    QCOMPARE(field->placeholderText(), tbFormat("SEARCHFIELD_PLACEHOLDER_PLAYLIST", "Demo mix"));

    // Return in the empty field: the playlist again, fresh from VK.
    m_service.sandbox.clearLog();
    QVERIFY(typeAndReturn(QString()));
    const QList<QJsonObject> listed = m_service.sandbox.requests("/method/audio.get");
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first()["form"].toObject()["playlist_id"].toString(), QString("1"));
    QCOMPARE(rows().size(), 4);
    QCOMPARE(field->placeholderText(), tbFormat("SEARCHFIELD_PLACEHOLDER_PLAYLIST", "Demo mix"));

    // A phrase searches, and the field is the search's again.
    QVERIFY(typeAndReturn("Midnight"));
    QCOMPARE(m_service.sandbox.requests("/method/audio.search").size(), 1);
    QCOMPARE(field->placeholderText(), tbText("SEARCHFIELD_PLACEHOLDER"));
    // Emptied after a search, Return lists my music, as it always did.
    m_service.sandbox.clearLog();
    QVERIFY(typeAndReturn(QString()));
    const QList<QJsonObject> mine = m_service.sandbox.requests("/method/audio.get");
    QCOMPARE(mine.size(), 1);
    QVERIFY(!mine.first()["form"].toObject().contains("playlist_id"));

    // A new playlist holds nothing: the table says that of it.
    TBPlaylists *playlists = m_window->application()->playlists();
    QSignalSpy finished(playlists, &TBPlaylists::finished);
    playlists->create("Empty one");
    QVERIFY(finished.wait(20000));
    QVERIFY(search([&] { m_window->myPlaylists()->open(playlists->playlists().first()); }));
    QVERIFY(rows().isEmpty());
    QCOMPARE(m_window->resultsPane()->table()->emptyText(), tbFormat("EMPTY_RESULTS_PLAYLIST", "Empty one"));
}

void TestMyPlaylists::followALink() {
    TBPlaylistsView *view = m_window->myPlaylists()->view();
    QVERIFY(search([&] {
        m_window->application()->searchRequests()->startSearchWithPhrase(
            "https://vk.com/music/album/-2001_9_k3y");
    }));
    QVERIFY(!view->followButton()->isHidden());
    QSignalSpy finished(m_window->application()->playlists(), &TBPlaylists::finished);
    view->followButton()->click();
    QTRY_VERIFY(m_service.sandbox.requests("/method/audio.followPlaylist").size() == 1);
    const QJsonObject form =
        m_service.sandbox.requests("/method/audio.followPlaylist").first()["form"].toObject();
    QCOMPARE(form["owner_id"].toString(), QString("-2001"));
    QCOMPARE(form["access_key"].toString(), QString("k3y"));
    QTRY_VERIFY(view->followButton()->isHidden());
    // Among the playlists now.
    QTRY_COMPARE(view->list()->count(), 5);

    // An own playlist's link offers nothing to follow.
    QVERIFY(search([&] {
        m_window->application()->searchRequests()->startSearchWithPhrase(
            "https://vk.com/music/playlist/1001_1");
    }));
    QVERIFY(view->followButton()->isHidden());
}

void TestMyPlaylists::removeFromMyMusicWithUndo() {
    QVERIFY(search([&] { m_window->application()->searchRequests()->startSearchWithPhrase("%mymusic%"); }));
    const QStringList before = rows();
    QCOMPARE(before.at(1), QString("1001_10002"));
    TBMyPlaylists *mine = m_window->myPlaylists();
    const TBAudioItemPtr second = m_window->application()->resultList()->results().at(1);
    QVERIFY(m_window->application()->areOwnTracks({second}));
    mine->removeFromMyMusic({second});
    QTRY_COMPARE(rows().size(), before.size() - 1);
    QVERIFY(!rows().contains("1001_10002"));
    // The banner offers Undo; pressing it brings the track back to its row.
    QPushButton *undo = m_window->alertView()->actionButton();
    QTRY_VERIFY(!undo->isHidden());
    undo->click();
    QTRY_COMPARE(rows(), before);
    QCOMPARE(m_service.sandbox.requests("/method/audio.restore").size(), 1);
}

// Two rows removed at once and then a third: one Undo brings all three back, each to its row.
void TestMyPlaylists::undoBringsBackSeveralRemoved() {
    QVERIFY(search([&] { m_window->application()->searchRequests()->startSearchWithPhrase("%mymusic%"); }));
    const QStringList before = rows();
    QVERIFY(before.size() > 4);
    const QList<TBAudioItemPtr> results = m_window->application()->resultList()->results();
    TBMyPlaylists *mine = m_window->myPlaylists();
    QPushButton *undo = m_window->alertView()->actionButton();
    mine->removeFromMyMusic({results.at(0), results.at(2)});
    QTRY_COMPARE(rows().size(), before.size() - 2);
    QTRY_VERIFY(!undo->isHidden());
    mine->removeFromMyMusic({results.at(3)});
    QTRY_COMPARE(rows().size(), before.size() - 3);
    QTRY_COMPARE(m_window->alertView()->text(), tbFormat("PLAYLISTS_TRACKS_DELETED", 3));
    QVERIFY(!undo->isHidden());
    undo->click();
    QTRY_COMPARE(rows(), before);
    QCOMPARE(m_service.sandbox.requests("/method/audio.restore").size(), 3);
}

// Rows taken out of an open own playlist come back with the banner's Undo, in their places, in the
// results and at the service.
void TestMyPlaylists::undoPutsRowsBackInTheOpenPlaylist() {
    QVERIFY(openFromThePane(0));
    const QStringList before = rows();
    QCOMPARE(before.size(), 4);
    const QList<TBAudioItemPtr> results = m_window->application()->resultList()->results();
    m_window->myPlaylists()->removeFromOpenPlaylist({results.at(0), results.at(2)});
    QTRY_COMPARE(rows(), QStringList({before.at(1), before.at(3)}));
    QPushButton *undo = m_window->alertView()->actionButton();
    QTRY_VERIFY(!undo->isHidden());
    undo->click();
    QTRY_COMPARE(rows(), before);
    QCOMPARE(m_service.sandbox.playlistTracks(m_service.token, "1001", "1"), before);
}

// A playlist VK refuses to list (a wrong access key, one deleted meanwhile) leaves the list on
// screen as it was, with VK's refusal in the banner rather than "nothing found".
void TestMyPlaylists::refusedPlaylistKeepsTheList() {
    QVERIFY(search([&] { m_window->application()->searchRequests()->startSearchWithPhrase("%mymusic%"); }));
    const QStringList before = rows();
    QVERIFY(!before.isEmpty());
    m_window->searchPane()->searchBar()->clickAltSearchButton();
    TBPlaylistsView *view = m_window->myPlaylists()->view();
    QTRY_COMPARE(view->list()->count(), 4);
    TBPlaylists *playlists = m_window->application()->playlists();

    // The community's playlist that is shared with the key "k3y".
    TBPlaylist wrongKey;
    wrongKey.ownerId = QStringLiteral("-2001");
    wrongKey.id = QStringLiteral("9");
    wrongKey.accessKey = QStringLiteral("wr0ng");
    TBPlaylist deleted = playlists->playlists().at(1);
    QSignalSpy finished(playlists, &TBPlaylists::finished);
    playlists->remove(deleted);
    QVERIFY(finished.wait(20000));

    for (const TBPlaylist &refused : {wrongKey, deleted}) {
        QVERIFY(!search([&] { m_window->myPlaylists()->open(refused); }));
        QCOMPARE(rows(), before);
        const QString banner = m_window->alertView()->text();
        QVERIFY2(!banner.isEmpty() && banner != tbText("PROCESS_SEARCH_EMPTY_TEXT"), qPrintable(banner));
    }
}

QTEST_MAIN(TestMyPlaylists)
#include "tst_myplaylists.moc"
