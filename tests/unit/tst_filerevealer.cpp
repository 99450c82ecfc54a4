#include "TBUrlCatcher.h"

#include "platform/TBFileRevealer.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestFileRevealer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fallsBackToTheFolder();
};

void TestFileRevealer::fallsBackToTheFolder() {
    QTemporaryDir dir;
    const QString file = dir.filePath("song.mp3");
    QFile f0(file);
    QVERIFY(f0.open(QIODevice::WriteOnly));
    f0.close();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // A bus with nobody on it: no connection at all.
    TBFileRevealer revealer(QDBusConnection(QStringLiteral("tb-no-bus")));
    revealer.setFolderOpener([](const QUrl &folder) { QDesktopServices::openUrl(folder); });
    QSignalSpy shown(&revealer, &TBFileRevealer::shown);
    revealer.showItem(file);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(1).toBool(), false);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    QDesktopServices::unsetUrlHandler("file");
}

QTEST_MAIN(TestFileRevealer)
#include "tst_filerevealer.moc"
