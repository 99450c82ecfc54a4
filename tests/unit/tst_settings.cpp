/*
 * Tests the static TBSettings interface against a real settings file in a temporary directory:
 * defaults, typed reading, limits, JSON values and the file itself. Stored values and registered
 * defaults are two separate layers shared by the whole process, and a stored value hides the
 * default without changing it. Since that state outlives a test function, init() empties both
 * layers and registers the defaults again before each one. Tests that look at the file call
 * synchronize() first, because QSettings may hold writes back.
 */
#include "TestEnv.h"
#include "core/TBSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void freshAccountDefaults_data();
    void freshAccountDefaults();
    void downloadPathDefaultIsDownloadsFolder();
    void defaultsAreNeverWritten();
    void storedValueWinsAndRemovalRestoresDefault_data();
    void storedValueWinsAndRemovalRestoresDefault();
    void integerReading_data();
    void integerReading();
    void booleanReading_data();
    void booleanReading();
    void limits_data();
    void limits();
    void limitsWithoutRegisteredDefaults();
    void jsonValues_data();
    void jsonValues();
    void malformedJsonReadsAsAbsent();
    void synchronizeWritesToDisk();
    void fileIsPrivateToTheUser_data();
    void fileIsPrivateToTheUser();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestSettings::initTestCase() {
    // The directory must be valid and the settings pointed at it before init() runs, because
    // init() clears the store for "tunebox" and would otherwise empty the user's own.
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.path());
    // Organisation and application name make up this relative path; the file tests open it
    // directly, past TBSettings.
    m_file = m_dir.filePath(QStringLiteral("tunebox/tunebox.conf"));
}

void TestSettings::init() {
    // A short-lived QSettings object on the same store does the clearing, and its destructor
    // writes the change out.
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
              QStringLiteral("tunebox"))
        .clear();
    // Needed as well as the clearing above, because limitsWithoutRegisteredDefaults() ends with no
    // defaults registered.
    TBSettings::clearRegisteredDefaults();
    TBSettings::registerDefaults();
}

// The type held by the QVariant picks the accessor in the test body, so it matters as much as the
// value. Integers must be written as qint64: a plain int has another type id and would land in the
// branch for keys without a default.
void TestSettings::freshAccountDefaults_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("request limit") << TBSettings::RequestLimit << QVariant(qint64(300));
    QTest::newRow("my music limit") << TBSettings::MyMusicLimit << QVariant(qint64(300));
    QTest::newRow("stream limit") << TBSettings::StreamLimit << QVariant(qint64(5));
    QTest::newRow("filter") << TBSettings::FilterKbps << QVariant(qint64(32));
    QTest::newRow("full paths") << TBSettings::UseFullPaths << QVariant(false);
    QTest::newRow("history") << TBSettings::SaveDownloadsHistory << QVariant(false);
    QTest::newRow("double click") << TBSettings::DownloadOnDoubleClick << QVariant(false);
    QTest::newRow("auto play") << TBSettings::AutoPlayNextTrack << QVariant(true);
    QTest::newRow("sort column") << TBSettings::SortDescriptorColumn << QVariant(QStringLiteral("default"));
    QTest::newRow("sort ascending") << TBSettings::SortDescriptorAscending << QVariant(true);
    QTest::newRow("corrector") << TBSettings::CorrectorForSearchRequest << QVariant(true);
    QTest::newRow("updates") << TBSettings::CheckUpdatesOnStart << QVariant(true);
    QTest::newRow("my music on login") << TBSettings::GetMyMusicOnLogin << QVariant(true);
    QTest::newRow("hot keys") << TBSettings::GlobalHotKeys << QVariant(true);
    QTest::newRow("shuffle") << TBSettings::Shuffle << QVariant(false);
    QTest::newRow("broadcast") << TBSettings::Broadcast << QVariant(false);
    QTest::newRow("volume") << TBSettings::VolumeDefaultLevel << QVariant(0.8);
    QTest::newRow("track notifications") << TBSettings::TrackNotifications << QVariant(true);
    QTest::newRow("keep playing in tray") << TBSettings::KeepPlayingInTray << QVariant(true);
    QTest::newRow("stall timeout") << TBSettings::DownloadStallTimeout << QVariant(qint64(30));
    // An invalid QVariant marks a key that is known but has no default.
    QTest::newRow("history data") << TBSettings::DownloadsHistory << QVariant();
    QTest::newRow("partial files") << TBSettings::PartialDownloadFiles << QVariant();
    QTest::newRow("top frame") << TBSettings::TopFrameRect << QVariant();
    QTest::newRow("bottom frame") << TBSettings::BottomFrameRect << QVariant();
    QTest::newRow("folder bookmark") << TBSettings::DownloadPathSecureBookmark << QVariant();
    QTest::newRow("tray notice shown") << TBSettings::TrayNoticeShown << QVariant();
}

void TestSettings::freshAccountDefaults() {
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QVERIFY(TBSettings::keys().contains(key));
    switch (expected.typeId()) {
    case QMetaType::Bool:
        QCOMPARE(TBSettings::boolValue(key), expected.toBool());
        // A boolean must also read as 1 or 0 through the integer accessor.
        QCOMPARE(TBSettings::integerValue(key), expected.toBool() ? 1 : 0);
        break;
    case QMetaType::LongLong:
        QCOMPARE(TBSettings::integerValue(key), expected.toLongLong());
        break;
    case QMetaType::Double:
        QCOMPARE(TBSettings::doubleValue(key), expected.toDouble());
        break;
    case QMetaType::QString:
        QCOMPARE(TBSettings::stringValue(key), expected.toString());
        break;
    default:
        // For a key with no value in either layer each accessor has its own form of "absent": an
        // invalid QVariant, empty data, and Undefined, which differs from a JSON null.
        QVERIFY(!TBSettings::value(key).isValid());
        QVERIFY(TBSettings::dataValue(key).isEmpty());
        QCOMPARE(TBSettings::jsonValue(key).type(), QJsonValue::Undefined);
    }
}

void TestSettings::downloadPathDefaultIsDownloadsFolder() {
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPath), expected);
    // The slider of the bitrate filter sits at the stored value divided by 32.
    QCOMPARE(TBSettings::integerValue(TBSettings::FilterKbps) / 32, 1);
    // Rounding takes up any floating-point error in the product; a level of 0.8 gives 80.
    QCOMPARE(qRound(TBSettings::doubleValue(TBSettings::VolumeDefaultLevel) * 100), 80);
}

void TestSettings::defaultsAreNeverWritten() {
    for (const QString &key : TBSettings::keys()) {
        // The result is dropped on purpose: the read comes first so that one which stored the
        // default as a side effect would be caught by the next line.
        TBSettings::value(key);
        QVERIFY2(!TBSettings::hasStoredValue(key), qPrintable(key));
    }
    QVERIFY(TBSettings::synchronize());
    // Reads the file through a separate QSettings object, where registered defaults cannot appear,
    // so any key found would be one that was written.
    QSettings raw(m_file, QSettings::IniFormat);
    QVERIFY(raw.allKeys().isEmpty());
}

void TestSettings::storedValueWinsAndRemovalRestoresDefault_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("filter") << TBSettings::FilterKbps << QVariant(128);
    // Zero is a stored value like any other and must win over the default of 32, so presence may
    // not be judged by the value.
    QTest::newRow("filter zero") << TBSettings::FilterKbps << QVariant(0);
    QTest::newRow("auto play off") << TBSettings::AutoPlayNextTrack << QVariant(false);
    QTest::newRow("sort column") << TBSettings::SortDescriptorColumn << QVariant(QStringLiteral("title"));
    QTest::newRow("volume") << TBSettings::VolumeDefaultLevel << QVariant(0.25);
    QTest::newRow("download path") << TBSettings::DownloadPath << QVariant(QStringLiteral("/tmp/music"));
}

void TestSettings::storedValueWinsAndRemovalRestoresDefault() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    // Taken from the running defaults instead of being written out, so the test holds for the
    // download path, which depends on the machine.
    const QVariant before = TBSettings::value(key);
    QVERIFY(before.isValid());
    TBSettings::setValue(key, stored);
    QVERIFY(TBSettings::hasStoredValue(key));
    // Compared as text because a settings file in text form can hand a value back as a string, for
    // example "128" for 128.
    QCOMPARE(TBSettings::value(key).toString(), stored.toString());
    // The default is still there under the stored value, which is what lets remove() bring it
    // back.
    QCOMPARE(TBSettings::registeredDefault(key), before);
    TBSettings::remove(key);
    QVERIFY(!TBSettings::hasStoredValue(key));
    QCOMPARE(TBSettings::value(key), before);
}

void TestSettings::integerReading_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("true") << QVariant(true) << qint64(1);
    QTest::newRow("false") << QVariant(false) << qint64(0);
    // What a text settings file gives back for booleans.
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << qint64(1);
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << qint64(0);
    QTest::newRow("int") << QVariant(51) << qint64(51);
    // Blanks around the digits are ignored.
    QTest::newRow("text int") << QVariant(QStringLiteral(" 51 ")) << qint64(51);
    QTest::newRow("negative") << QVariant(QStringLiteral("-7")) << qint64(-7);
    // The fraction is cut off, not rounded: 33.9 gives 33, both as a number and as text.
    QTest::newRow("real") << QVariant(33.9) << qint64(33);
    QTest::newRow("text real") << QVariant(QStringLiteral("33.9")) << qint64(33);
    // Unreadable text gives 0, not the registered default of 5.
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << qint64(0);
    QTest::newRow("empty text") << QVariant(QString()) << qint64(0);
    // Too large a number stops at the qint64 maximum. A direct cast from a double of 1e30 would be
    // undefined behaviour in C++.
    QTest::newRow("beyond 64 bits") << QVariant(QStringLiteral("1e30")) << std::numeric_limits<qint64>::max();
    // A list does not count as a number even if its one element does.
    QTest::newRow("list") << QVariant(QStringList{QStringLiteral("1")}) << qint64(0);
}

void TestSettings::integerReading() {
    QFETCH(QVariant, stored);
    QFETCH(qint64, expected);
    // The raw accessor applies no limits, so 51 comes back as 51 here, while streamsLimit() turns
    // it into 50.
    TBSettings::setValue(TBSettings::StreamLimit, stored);
    QCOMPARE(TBSettings::integerValue(TBSettings::StreamLimit), expected);
}

void TestSettings::booleanReading_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << false;
    QTest::newRow("one") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << false;
    // QVariant's own conversion takes any non-empty string other than "0" and "false" as true, so
    // "maybe" needs stricter reading to come out false.
    QTest::newRow("garbage") << QVariant(QStringLiteral("maybe")) << false;
}

void TestSettings::booleanReading() {
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    TBSettings::setValue(TBSettings::UseFullPaths, stored);
    QCOMPARE(TBSettings::boolValue(TBSettings::UseFullPaths), expected);
}

// Values below 1 give the default and values above the maximum give the maximum. Streams run from
// 1 to 50 with a default of 5, requests up to 300 with a default of 300, and my music up to 6000
// with a default of 300.
void TestSettings::limits_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    const QString s = TBSettings::StreamLimit, r = TBSettings::RequestLimit, m = TBSettings::MyMusicLimit;
    QTest::newRow("streams absent") << s << QVariant() << 5;
    QTest::newRow("streams 0") << s << QVariant(0) << 5;
    QTest::newRow("streams 1") << s << QVariant(1) << 1;
    QTest::newRow("streams 50") << s << QVariant(50) << 50;
    QTest::newRow("streams 51") << s << QVariant(51) << 50;
    // Two rules meet here: "abc" reads as 0, and 0 gives the default of 5.
    QTest::newRow("streams text") << s << QVariant(QStringLiteral("abc")) << 5;
    QTest::newRow("streams negative") << s << QVariant(-3) << 5;
    QTest::newRow("request 0") << r << QVariant(0) << 300;
    QTest::newRow("request 299") << r << QVariant(299) << 299;
    QTest::newRow("request 300") << r << QVariant(300) << 300;
    QTest::newRow("request 301") << r << QVariant(301) << 300;
    QTest::newRow("my music 0") << m << QVariant(0) << 300;
    QTest::newRow("my music 6000") << m << QVariant(6000) << 6000;
    QTest::newRow("my music 7000") << m << QVariant(7000) << 6000;
    // Twenty digits exceed 64 bits. Reading stops at the qint64 maximum, which is then cut to
    // 6000; a reading of 0 would have given 300.
    QTest::newRow("my music huge") << m << QVariant(QStringLiteral("99999999999999999999")) << 6000;
}

void TestSettings::limits() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    // The "absent" row stores nothing, so the limit starts from the registered default.
    if (stored.isValid())
        TBSettings::setValue(key, stored);
    const int actual = key == TBSettings::StreamLimit    ? TBSettings::streamsLimit()
                       : key == TBSettings::RequestLimit ? TBSettings::requestLimit()
                                                         : TBSettings::myMusicLimit();
    QCOMPARE(actual, expected);
}

// The limit functions must carry fallbacks of their own, since value() has nothing to offer here:
// the stream limit reads as invalid, yet 5 still comes out.
void TestSettings::limitsWithoutRegisteredDefaults() {
    TBSettings::clearRegisteredDefaults();
    QVERIFY(!TBSettings::value(TBSettings::StreamLimit).isValid());
    QCOMPARE(TBSettings::streamsLimit(), 5);
    QCOMPARE(TBSettings::requestLimit(), 300);
    QCOMPARE(TBSettings::myMusicLimit(), 300);
}

void TestSettings::jsonValues_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("object") << QJsonValue(
        QJsonObject{{QStringLiteral("x"), 10}, {QStringLiteral("h"), 200.5}});
    // Mixes Cyrillic text with a quote, an equals sign and a semicolon, characters that have a
    // meaning of their own in an INI file and must be escaped to survive.
    QTest::newRow("array of records") << QJsonValue(QJsonArray{
        QJsonObject{{QStringLiteral("artist"), QString::fromUtf8("Кино")}, {QStringLiteral("size"), 9600000}},
        QJsonObject{{QStringLiteral("path"), QStringLiteral("/a \"b\"=c;d.mp3")}}});
    QTest::newRow("empty array") << QJsonValue(QJsonArray());
    // Text, numbers and booleans are not JSON documents on their own in Qt, so these rows need
    // more than a plain QJsonDocument round trip.
    QTest::newRow("text") << QJsonValue(QStringLiteral("line\nbreak"));
    QTest::newRow("number") << QJsonValue(42);
    QTest::newRow("bool") << QJsonValue(false);
}

void TestSettings::jsonValues() {
    QFETCH(QJsonValue, value);
    TBSettings::setJson(TBSettings::DownloadsHistory, value);
    // Synchronizing between writing and reading takes the value through the settings file's text
    // form, escapes included.
    QVERIFY(TBSettings::synchronize());
    QCOMPARE(TBSettings::jsonValue(TBSettings::DownloadsHistory), value);
    const QJsonDocument doc = TBSettings::jsonDocument(TBSettings::DownloadsHistory);
    // QJsonDocument holds an object or an array and nothing else, so for a bare 42 jsonValue()
    // returns the value while jsonDocument() returns a null document.
    QCOMPARE(doc.isNull(), !(value.isObject() || value.isArray()));
    if (value.isArray()) {
        // Checks the document setter under a second key, so the value stored above cannot make the
        // comparison pass.
        TBSettings::setJsonDocument(TBSettings::TopFrameRect, QJsonDocument(value.toArray()));
        QCOMPARE(TBSettings::jsonDocument(TBSettings::TopFrameRect).array(), value.toArray());
    }
    TBSettings::remove(TBSettings::DownloadsHistory);
    QCOMPARE(TBSettings::jsonValue(TBSettings::DownloadsHistory).type(), QJsonValue::Undefined);
}

void TestSettings::malformedJsonReadsAsAbsent() {
    // Four kinds of damage: an object cut short, two values without brackets, a stray closing
    // bracket and bytes that are not UTF-8. Text and byte arrays are both tried, and each must
    // read like a key that was never set.
    for (const QVariant &bad : {QVariant(QByteArray("{\"x\":")), QVariant(QStringLiteral("1,2")),
                                QVariant(QByteArray("]")), QVariant(QByteArray("\xff\xfe"))}) {
        TBSettings::setValue(TBSettings::BottomFrameRect, bad);
        QCOMPARE(TBSettings::jsonValue(TBSettings::BottomFrameRect).type(), QJsonValue::Undefined);
        QVERIFY(TBSettings::jsonDocument(TBSettings::BottomFrameRect).isNull());
    }
}

void TestSettings::synchronizeWritesToDisk() {
    TBSettings::setValue(TBSettings::Broadcast, true);
    TBSettings::setValue(TBSettings::StreamLimit, 7);
    QVERIFY(TBSettings::synchronize());
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("Broadcast=true"));
    // The key has a space in its name, which QSettings writes as %20 in INI files.
    QVERIFY(text.contains("Stream%20Limit=7"));
    // The filter has a registered default but was not stored by this test, so its key must be
    // missing from the file.
    QVERIFY(!text.contains("Filter"));
}

void TestSettings::fileIsPrivateToTheUser_data() {
    QTest::addColumn<bool>("leftReadable");
    QTest::newRow("made by this run") << false;
    QTest::newRow("world-readable from an older run") << true;
}

void TestSettings::fileIsPrivateToTheUser() {
    QFETCH(bool, leftReadable);
    // Both rows start with no file, so permissions left by an earlier test cannot decide the
    // result.
    QFile::remove(m_file);
    if (leftReadable) {
        QFile old(m_file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The content matters too: the last check looks for this Shuffle value, to show that
        // tightening the permissions did not cost the old settings.
        old.write("[General]\nShuffle=true\n");
        old.close();
        // Set explicitly because the mode of a newly made file depends on the umask of the process
        // running the tests.
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther));
    }
    // Every group and other bit, so that the comparisons below fail on any one of them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Each write rewrites the file; every one of them leaves it private.
    TBSettings::setValue(TBSettings::Broadcast, true);
    QVERIFY(TBSettings::synchronize());
    QCOMPARE(QFile::permissions(m_file) & others, QFileDevice::Permissions());
    // A second round, with a changed and a removed key, because rewriting a file can replace it
    // and bring back default permissions.
    TBSettings::setValue(TBSettings::StreamLimit, 7);
    TBSettings::remove(TBSettings::Broadcast);
    QVERIFY(TBSettings::synchronize());
    QCOMPARE(QFile::permissions(m_file) & others, QFileDevice::Permissions());
    // The owner must keep read and write access; a file with no permissions at all would pass the
    // checks on the others.
    QVERIFY(QFile::permissions(m_file).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(TBSettings::integerValue(TBSettings::StreamLimit), 7);
    // The flag doubles as the expected value: the prepared file holds Shuffle=true, and without it
    // the registered default, false, applies.
    QCOMPARE(TBSettings::boolValue(TBSettings::Shuffle), leftReadable);
}

// Runs with a QCoreApplication and no GUI, as nothing here shows a window.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
