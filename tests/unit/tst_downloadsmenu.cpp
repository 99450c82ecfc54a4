#include "TBFakePlaybackEngine.h"
#include "TBUrlCatcher.h"
#include "TestEnv.h"
#include "app/TBAppDelegate.h"
#include "app/TBDownloadsMenu.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMenu>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The download table's context menu: how it opens and what each entry does
// with the selected entries.
class TestDownloadsMenu : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TBMainWindow> m_window;
    QStringList m_paths;

    QTableView *table() const { return m_window->downloadsPane()->table(); }
    TBDownloadsMenu *menu() const { return m_window->downloadsMenu(); }

    void select(const QList<int> &rows) {
        table()->clearSelection();
        for (int row : rows)
            table()->selectionModel()->select(table()->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void closeMenu() {
        menu()->menu()->hide();
        QTRY_VERIFY(!menu()->menu()->isVisible());
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        TestEnv::keepSettingsIn(m_dir.path());
        TBAppDelegate::initialize();
        TBTranslations::install(QLocale(QLocale::English));
    }

    void init() {
        for (const QString &key : TBSettings::keys())
            TBSettings::remove(key);
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        m_window->application()->setInternetAvailable(true);
        // Three completed entries; the second one's file is gone.
        QList<TBDownloadItem *> items;
        m_paths.clear();
        for (int i = 0; i < 3; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("done-%1.mp3").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ID3");
            file.close();
            m_paths.append(path);
            const QJsonObject record{{"path", QUrl::fromLocalFile(path).toString()},
                                     {"size", 3},
                                     {"status", qint64(DownloadStatusCompleted)},
                                     {"sizeDownloaded", 3},
                                     {"vkID", QString::number(i)}};
            items.append(TBDownloadItem::fromJson(record));
        }
        m_window->application()->downloadQueue()->setDownloads(items);
        QFile::remove(m_paths.at(1));
        m_window->resize(1000, 700);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void entriesHaveOneMarkedLetterEach_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ru") << "ru";
    }

    void entriesHaveOneMarkedLetterEach() {
        QFETCH(QString, language);
        m_window.reset();
        TBTranslations::install(QLocale(language));
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        QSet<QChar> letters;
        int entries = 0;
        for (const QAction *action : menu()->menu()->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            const qsizetype mark = text.indexOf(u'&');
            QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
            QVERIFY2(!letters.contains(text.at(mark + 1).toUpper()), qPrintable(text));
            letters.insert(text.at(mark + 1).toUpper());
            ++entries;
        }
        QCOMPARE(entries, 6);
        TBTranslations::install(QLocale(QLocale::English));
    }

    void rightClickSelectsTheRowAndKeysOpenIt() {
        select({0});
        const QPoint row2 = table()->visualRect(table()->model()->index(2, 0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, row2, table()->viewport()->mapToGlobal(row2));
        QCoreApplication::sendEvent(table()->viewport(), &click);
        QTRY_VERIFY(menu()->menu()->isVisible());
        QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table()->selectionModel()->selectedRows().first().row(), 2);
        closeMenu();
        table()->setFocus();
        QTRY_VERIFY(table()->hasFocus());
        for (const QKeySequence &key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
            QTest::keySequence(table(), key);
            QTRY_VERIFY(menu()->menu()->isVisible());
            closeMenu();
        }
        QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
    }

    void copyPathTakesTheFilesOnDisk() {
        select({0, 1, 2});
        menu()->popup(QPoint(1, 1));
        QVERIFY(menu()->copyPathAction()->isEnabled());
        menu()->copyPathAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), m_paths.at(0) + "\n" + m_paths.at(2));
        closeMenu();
        // Only the missing file selected: nothing to show, open or copy.
        select({1});
        menu()->popup(QPoint(1, 1));
        QVERIFY(!menu()->copyPathAction()->isEnabled());
        QVERIFY(!menu()->openAction()->isEnabled());
        QVERIFY(!menu()->showInFolderAction()->isEnabled());
        QVERIFY(menu()->removeAction()->isEnabled());
        closeMenu();
    }

    void openHandsTheFileToTheDesktop() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        select({2});
        menu()->popup(QPoint(1, 1));
        menu()->openAction()->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_paths.at(2))});
        closeMenu();
    }

    void removeTakesTheSelectedEntries() {
        select({0, 2});
        menu()->popup(QPoint(1, 1));
        QVERIFY(menu()->removeAction()->isEnabled());
        menu()->removeAction()->trigger();
        QTRY_COMPARE(m_window->application()->downloadQueue()->downloads().size(), 1);
        QCOMPARE(m_window->application()->downloadQueue()->downloads().first()->vkID(), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestDownloadsMenu)
#include "tst_downloadsmenu.moc"
