/*
 * Lists the SVG files directly under the :/images resource directory and loads each one with
 * QSvgRenderer, naming the file on failure; the lower bound of 21 keeps an empty listing from
 * passing.
 */
#include <QDir>
#include <QSvgRenderer>
#include <QTest>

// Every picture compiled into the application must load and have a size.
class TestImages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPictureRenders() {
        const QStringList files = QDir(QStringLiteral(":/images")).entryList({QStringLiteral("*.svg")});
        QVERIFY(files.size() >= 21);
        for (const QString &file : files) {
            QSvgRenderer renderer(QStringLiteral(":/images/") + file);
            QVERIFY2(renderer.isValid(), qPrintable(file));
            QVERIFY2(!renderer.defaultSize().isEmpty(), qPrintable(file));
        }
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
