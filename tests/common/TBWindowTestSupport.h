#pragma once

#include "core/TBAudioItemFwd.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QTableView;
class TBDownloadItem;

// The set-up and steps shared by the tests that drive a shown main window:
// its tables, their context menus and its keys.
//
//     void initTestCase() { TBWindowTestSupport::setUp(m_dir.path()); }
//     void init() {
//         TBWindowTestSupport::clearSettings();
//         m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
//         ...
//     }
//     TBWindowTestSupport::selectRows(table, {0, 2});
//     TBWindowTestSupport::rightClick(table, point);
//     QVERIFY(TBWindowTestSupport::closeMenu(menu->menu()));
namespace TBWindowTestSupport {

// For initTestCase: test mode, the settings kept in the folder, the
// application's own set-up and the English table.
void setUp(const QString &settingsFolder);
// Removes every setting.
void clearSettings();

// Selects these whole rows of the table (and no others).
void selectRows(QTableView *table, const QList<int> &rows);
// What the window system sends on a right click at a point of the table's viewport.
void rightClick(QTableView *table, const QPoint &viewportPoint);
// Hides the menu; whether it went.
bool closeMenu(QMenu *menu);
// Where an entry has no marked letter, more than one, or one that another
// entry has too: that entry's text; empty when each has one of its own. `entries` counts
// the entries (separators aside).
QString markedLetterFault(const QList<QAction *> &actions, int *entries = nullptr);

// Track n: "Artist n" - "Title n", 3 minutes at 320 kbps, 7,200,000 bytes,
// vkID 100 + n of owner 7, at an address where nobody listens.
QList<TBAudioItemPtr> tracks(int count);
// Completed entries of files done-N.mp3 (vkID N) written in the folder,
// their paths added to `paths`; none when a file cannot be written.
QList<TBDownloadItem *> completedDownloads(const QString &folder, int count, QStringList *paths = nullptr);

} // namespace TBWindowTestSupport
