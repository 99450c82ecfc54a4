/*
 * Prepares the process for window tests, drives tables and menus through real selections and
 * events, and makes the tracks and downloads that fill them. setUp() has to run before code that
 * opens the settings.
 */
#include "TBWindowTestSupport.h"

#include "TestEnv.h"
#include "app/TBAppDelegate.h"
#include "app/TBMainWindow.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMenu>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace TBWindowTestSupport {

void setUp(const QString &settingsFolder) {
    QStandardPaths::setTestModeEnabled(true);
    // QSettings::setPath() does not affect QSettings objects that already exist, so the folder is
    // set before the application's own set-up runs.
    TestEnv::keepSettingsIn(settingsFolder);
    TBAppDelegate::initialize();
    TBTranslations::install(QLocale(QLocale::English));
}

void clearSettings() {
    for (const QString &key : TBSettings::keys())
        TBSettings::remove(key);
}

void selectRows(QTableView *table, const QList<int> &rows) {
    table->clearSelection();
    // Select adds to the selection, which is why it is cleared first; Rows widens each column 0
    // index to its whole row.
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void rightClick(QTableView *table, const QPoint &viewportPoint) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, viewportPoint,
                            table->viewport()->mapToGlobal(viewportPoint));
    // Delivery is synchronous: the handlers have run when this returns.
    QCoreApplication::sendEvent(table->viewport(), &event);
}

bool closeMenu(QMenu *menu) {
    menu->hide();
    return QTest::qWaitFor([menu] { return !menu->isVisible(); });
}

QString markedLetterFault(const QList<QAction *> &actions, int *entries) {
    QSet<QChar> letters;
    int count = 0;
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        const qsizetype mark = text.indexOf(u'&');
        // After "&Play", the entry "&Pause" is returned because P is taken, whatever its case.
        // "Play&" marks nothing, and "A && B" counts as two marks.
        if (mark < 0 || mark + 1 >= text.size() || text.indexOf(u'&', mark + 1) >= 0 ||
            letters.contains(text.at(mark + 1).toUpper()))
            return text;
        letters.insert(text.at(mark + 1).toUpper());
        ++count;
    }
    // Written only when no fault was found; otherwise the caller's value is unchanged.
    if (entries)
        *entries = count;
    return QString();
}

QList<TBAudioItemPtr> tracks(int count) {
    QList<TBAudioItemPtr> made;
    for (int i = 0; i < count; ++i) {
        // The numbers agree with each other: 180 s × 320,000 bit/s ÷ 8 = 7,200,000 bytes.
        made.append(std::make_shared<TBAudioItem>(
            QStringLiteral("Artist %1").arg(i), QStringLiteral("Title %1").arg(i), 180, 320, 7200000,
            QStringLiteral("http://127.0.0.1:1/audio/%1.mp3").arg(i), QString::number(100 + i), "7", false));
    }
    return made;
}

QList<TBDownloadItem *> completedDownloads(const QString &folder, int count, QStringList *paths) {
    QList<TBDownloadItem *> items;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("done-%1.mp3").arg(i));
        QFile file(path);
        // A failure deletes the items made so far, but files already written and paths already
        // added remain.
        if (!file.open(QIODevice::WriteOnly) || file.write("ID3") != 3) {
            qDeleteAll(items);
            return {};
        }
        if (paths)
            paths->append(path);
        // Both sizes match the three bytes just written, so the record describes a whole file.
        const QJsonObject record{{"path", QUrl::fromLocalFile(path).toString()},
                                 {"size", 3},
                                 {"status", qint64(DownloadStatusCompleted)},
                                 {"sizeDownloaded", 3},
                                 {"vkID", QString::number(i)}};
        items.append(TBDownloadItem::fromJson(record));
    }
    return items;
}

} // namespace TBWindowTestSupport
