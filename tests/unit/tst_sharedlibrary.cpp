/*
 * Each row of resolve_data() gives a library's name, its major version and two symbols. resolve()
 * looks the symbols up in that order on one TBSharedLibrary and checks both pointers and the error
 * text against the row.
 */
#include "core/TBSharedLibrary.h"

#include <QTest>

// A library loaded by name, and its functions looked up: the first failure
// is the one told, and nothing is resolved after it.
class TestSharedLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolve_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("major");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("firstFound");
        QTest::addColumn<QString>("error"); // a part of it
        QTest::newRow("both there") << "z" << 1 << QByteArray("zlibVersion") << QByteArray("crc32") << true
                                    << QString();
        QTest::newRow("second missing")
            << "z" << 1 << QByteArray("zlibVersion") << QByteArray("tb_no_such_function") << true
            << QStringLiteral("has no tb_no_such_function");
        // zlibVersion exists in zlib, yet its pointer has to stay null here, because it is asked
        // for after a lookup that failed.
        QTest::newRow("first missing")
            << "z" << 1 << QByteArray("tb_no_such_function") << QByteArray("zlibVersion") << false
            << QStringLiteral("has no tb_no_such_function");
        QTest::newRow("no library") << "tb-no-such-library" << 7 << QByteArray("zlibVersion")
                                    << QByteArray("crc32") << false << QStringLiteral("tb-no-such-library");
    }

    void resolve() {
        QFETCH(QString, name);
        QFETCH(int, major);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, firstFound);
        QFETCH(QString, error);
        TBSharedLibrary library(name, major);
        // Both start as null, so a pointer that resolve() leaves untouched counts as not found.
        void (*one)() = nullptr;
        void (*two)() = nullptr;
        library.resolve(one, first.constData());
        library.resolve(two, second.constData());
        QCOMPARE(one != nullptr, firstFound);
        // The second pointer needs no column of its own: a failure at either lookup leaves it
        // null, so it is set just when the row expects no error.
        QCOMPARE(two != nullptr, error.isEmpty());
        QCOMPARE(library.error().isEmpty(), error.isEmpty());
        QVERIFY2(library.error().contains(error), qPrintable(library.error()));
    }
};

QTEST_GUILESS_MAIN(TestSharedLibrary)
#include "tst_sharedlibrary.moc"
