/*
 * Builds download entries by hand, without starting a transfer, and checks what they keep and what
 * they do to files. A track becomes an entry with a cleaned file name, the entry becomes a JSON
 * record, and the record becomes an entry again after a restart. At that point the stored byte
 * count, the resume state and the files on disk together decide whether the download waits, goes
 * on, is finished or is lost. Tests that touch files work in temporary folders of their own.
 */
#include "core/TBAudioItem.h"
#include "downloads/TBDownloadItem.h"

#include <QFileInfo>
#include <QJsonArray>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The factory functions forTrack() and fromJson() return plain pointers without a parent, so the
// tests hold the results in a unique_ptr. Entries made on the stack need no such care.
class TestDownloadItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileName_data();
    void fileName();
    void fileNameFitsTheFileSystem_data();
    void fileNameFitsTheFileSystem();
    void forTrack();
    void forNoTrack();
    void recordRoundTrip();
    void recordKeys();
    void decodeTolerance_data();
    void decodeTolerance();
    void historyList();
    void historyNotAList();
    void resetWithNoFile();
    void removeFile();
    void resumeWithoutTransferOnlyLogs();
    void resumeStateRecord();
    void ifRangeValidator_data();
    void ifRangeValidator();
    void restoreAfterRestart_data();
    void restoreAfterRestart();
};

// In both the artist and the title, characters unfit for a file name become spaces, runs of spaces
// shrink to one and the ends are trimmed. The parts are then joined with " - " and get ".mp3".
void TestDownloadItem::fileName_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("slash and question mark") << "Rock/Pop"
                                             << "Song?"
                                             << "Rock Pop - Song.mp3";
    // The quotes, stars and bars all turn into spaces, which then collapse: "Back" *in* |Black|
    // becomes Back in Black.
    QTest::newRow("backslash, quotes, star, bar") << R"(AC\DC)"
                                                  << R"("Back" *in* |Black|)"
                                                  << "AC DC - Back in Black.mp3";
    QTest::newRow("angle brackets and percent") << "<Artist>"
                                                << "100% Pure"
                                                << "Artist - 100 Pure.mp3";
    // The separator stays even when a part is empty, so the name begins with a space. Trimming
    // applies to the parts and not to the joined name.
    QTest::newRow("empty artist") << ""
                                  << "Title"
                                  << " - Title.mp3";
    QTest::newRow("empty title") << "Artist"
                                 << ""
                                 << "Artist - .mp3";
    QTest::newRow("both empty") << ""
                                << ""
                                << " - .mp3";
    // Both parts are cleaned down to nothing and give the same name as two empty ones.
    QTest::newRow("only bad characters") << "///"
                                         << "???"
                                         << " - .mp3";
    // The NUL is added as a QChar because a literal would end there. Control characters count as
    // spaces: the one after Tab separates two words, and the bell at the end is trimmed away.
    QTest::newRow("control characters") << QString("Line\nBreak") << QString("Tab\tNul") + QChar(0) + "Bell\a"
                                        << "Line Break - Tab Nul Bell.mp3";
    // Shown as "gnp.exe - cod.exe.mp3" reversed, an ".exe" to the eye.
    QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + "gnp.exe"
                                            << "cod.exe"
                                            << "gnp.exe - cod.exe.mp3";
    // Direction controls are removed without leaving a space, unlike the characters above: the one
    // inside the artist gives Artist and not A rtist.
    QTest::newRow("isolate and mark") << QString::fromUtf16(u"A\u2067rtist\u2069")
                                      << QString::fromUtf16(u"\u200FTitle") << "Artist - Title.mp3";
    QTest::newRow("leading dots") << "...And You Will Know Us"
                                  << "Title"
                                  << "And You Will Know Us - Title.mp3";
    // Leading dots are dropped from the joined name together with the space after them: ". -
    // Title" becomes "- Title". A name starting with a dot would be a hidden file.
    QTest::newRow("dot artist") << "."
                                << "Title"
                                << "- Title.mp3";
    // The joined name is ".. - ..", which loses its first two dots and the space and becomes "-
    // ..". With ".mp3" added, three dots stand in a row.
    QTest::newRow("parent folder") << ".."
                                   << ".."
                                   << "- ...mp3";
    QTest::newRow("runs of spaces") << "  A   B  "
                                    << "\tC  "
                                    << "A B - C.mp3";
    QTest::newRow("cyrillic") << "Кино"
                              << "Группа крови"
                              << "Кино - Группа крови.mp3";
    // The name is cut and the ending kept: 148 + 3 + 100 = 251 characters, and ".mp3" makes 255.
    QTest::newRow("300 characters") << QString(148, 'a') << QString(149, 'b')
                                    << QString(148, 'a') + " - " + QString(100, 'b') + ".mp3";
}

void TestDownloadItem::fileName() {
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const QString name = TBDownloadItem::fileNameForTrack(artist, title);
    QCOMPARE(name, expected);
    // A slash and a NUL are the two characters that a Unix file name cannot hold.
    QVERIFY(!name.contains('/'));
    QVERIFY(!name.contains(QChar(0)));
}

// Common Linux file systems limit a name to 255 bytes, while QString counts UTF-16 units, hence
// the separate column. With ".mp3" set aside, 251 bytes remain. Cyrillic: 125 letters take 250
// bytes and one more would need 252. Notes: "aaa - " takes 6 bytes and 61 notes 244, together 250,
// and one more would need 254; in units that is 6 + 122, plus 4 for the ending.
void TestDownloadItem::fileNameFitsTheFileSystem_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("expectedUnits");

    // 300 ASCII characters: the first 251 units of the name, then ".mp3".
    QTest::newRow("ascii 300") << QString(150, 'x') << QString(147, 'y') << 255;
    // Two bytes a letter: the name is cut at 251 bytes, not 251 letters.
    QTest::newRow("cyrillic 300") << QString(150, QChar(0x0436)) << QString(147, QChar(0x0436)) << 125 + 4;
    // Four bytes and two units a character: never half a pair.
    // Four bytes and two units a character: "aaa - " and 61 whole notes.
    QTest::newRow("emoji at the cut")
        << "aaa" << QString::fromUcs4(U"\U0001F3B5").repeated(150) << 6 + 2 * 61 + 4;
}

// Checks the length in both measures, then lets the file system itself judge by creating the
// files.
void TestDownloadItem::fileNameFitsTheFileSystem() {
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(int, expectedUnits);
    const QString name = TBDownloadItem::fileNameForTrack(artist, title);
    QVERIFY(name.endsWith(".mp3"));
    QVERIFY(name.size() <= 255);
    QVERIFY(name.toUtf8().size() <= 255);
    QCOMPARE(name.size(), expectedUnits);
    // No broken pair: the name survives a round trip through UTF-8.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
    // Looks at the pairs directly: a high surrogate at the very end, or one not followed by its
    // low half, means that the cut went through a character.
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i).isHighSurrogate()) {
            QVERIFY(i + 1 < name.size() && name.at(i + 1).isLowSurrogate());
        }
    }
    // And the system takes it.
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(name));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));

    // Its partial file too: the name with ".part", or, where that would be
    // too long, a shorter stem with the same ending; never the name itself.
    const QString partial = TBDownloadItem::partialPathFor(file.fileName());
    const QString partialName = QFileInfo(partial).fileName();
    QCOMPARE(QFileInfo(partial).path(), dir.path());
    QVERIFY(partialName.toUtf8().size() <= 255);
    // ".part" adds 5 bytes, so 250 is the longest name that can take it whole. The names of the
    // three rows have 255, 254 and 254 bytes and go through the other branch.
    if (name.toUtf8().size() <= 250) {
        QCOMPARE(partialName, name + ".part");
    } else {
        QVERIFY(partialName.endsWith(".mp3.part"));
        // ".mp3.part" has 9 characters. What is left without them must be the beginning of the
        // full name, so the partial file can still be recognised by eye.
        QVERIFY(name.startsWith(partialName.chopped(9)));
        // The stem was cut a second time, so it is checked again for a broken pair.
        QCOMPARE(QString::fromUtf8(partialName.toUtf8()), partialName);
    }
    QFile partialFile(partial);
    QVERIFY2(partialFile.open(QIODevice::WriteOnly), qPrintable(partialFile.errorString()));
}

// The numbers, the address and the id are taken from the track as they are; the path is the folder
// plus the cleaned file name. A new entry starts in the connecting state with nothing downloaded.
void TestDownloadItem::forTrack() {
    const TBAudioItemPtr track = std::make_shared<TBAudioItem>("Rock/Pop", "Song?", 245, 320, 9800000,
                                                               "http://host/a.mp3", "456", "-12", false);
    std::unique_ptr<TBDownloadItem> item(TBDownloadItem::forTrack(track, "/music/in"));
    QVERIFY(item);
    QCOMPARE(item->path(), QUrl::fromLocalFile("/music/in/Rock Pop - Song.mp3"));
    QCOMPARE(item->localPath(), QString("/music/in/Rock Pop - Song.mp3"));
    QCOMPARE(item->duration(), 245);
    QCOMPARE(item->kbps(), 320);
    QCOMPARE(item->size(), 9800000);
    QCOMPARE(item->url(), QString("http://host/a.mp3"));
    QCOMPARE(item->vkID(), QString("456"));
    QCOMPARE(item->sizeDownloaded(), 0);
    QCOMPARE(item->status(), DownloadStatusConnecting);
    QVERIFY(!item->operation());
    // Without a parent nothing deletes the entry for the caller, who has to own it.
    QVERIFY(!item->parent());
    QCOMPARE(item->audioItem(), track);
}

// No track gives a null pointer and not an empty entry.
void TestDownloadItem::forNoTrack() {
    QVERIFY(!TBDownloadItem::forTrack(nullptr, "/tmp"));
}

// What is written to the settings must come back unchanged. The path holds '#', '%', '&', quotes
// and a non-ASCII letter on purpose: if it were stored unescaped and read as a URL, it would be
// cut at the '#' and misread at the '%'.
void TestDownloadItem::recordRoundTrip() {
    TBDownloadItem item;
    item.setPath(QUrl::fromLocalFile("/home/u/Music/A#1 & Ü - 50% 'x'.mp3"));
    item.setDuration(3725);
    item.setSize(5242880);
    item.setKbps(320);
    item.setVkID("456239017");
    item.setUrl("https://cs1.example/p/a.mp3");
    item.setStatus(DownloadStatusPaused);
    item.setSizeDownloaded(1048576);
    const TBAudioItemPtr track =
        std::make_shared<TBAudioItem>("a", "b", 1, 0, 0, "u", "456239017", "1", false);
    item.setAudioItem(track);

    // Through the stored text, as the settings keep it.
    const QByteArray stored = QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact);
    std::unique_ptr<TBDownloadItem> copy(TBDownloadItem::fromJson(QJsonDocument::fromJson(stored).object()));
    QCOMPARE(copy->path(), item.path());
    QCOMPARE(copy->localPath(), QString("/home/u/Music/A#1 & Ü - 50% 'x'.mp3"));
    QCOMPARE(copy->duration(), 3725);
    QCOMPARE(copy->size(), 5242880);
    QCOMPARE(copy->kbps(), 320);
    QCOMPARE(copy->vkID(), QString("456239017"));
    QCOMPARE(copy->url(), QString("https://cs1.example/p/a.mp3"));
    QCOMPARE(copy->status(), DownloadStatusPaused);
    QCOMPARE(copy->sizeDownloaded(), 1048576);
    // The transfer, the parent and the track belong to the running program and are not in the
    // record, although the original entry had a track.
    QVERIFY(!copy->operation());
    QVERIFY(!copy->parent());
    QVERIFY(!copy->audioItem());
}

// Fixes the names and the JSON types of the stored record, since records already written by users
// must stay readable. This entry has no resume state, so there are eight keys and no "resume".
void TestDownloadItem::recordKeys() {
    TBDownloadItem item;
    item.setPath(QUrl::fromLocalFile("/x/y.mp3"));
    const QJsonObject record = item.toJson();
    QStringList keys = record.keys();
    // Both lists are sorted because the order of the keys does not matter.
    keys.sort();
    QStringList expected{"path", "duration", "size", "kbps", "vkID", "url", "status", "sizeDownloaded"};
    expected.sort();
    QCOMPARE(keys, expected);
    QVERIFY(record.value("path").isString());
    QVERIFY(record.value("vkID").isString());
    QVERIFY(record.value("url").isString());
    // JSON knows a single number type, so isDouble() is also true for whole numbers.
    for (const char *key : {"duration", "size", "kbps", "status", "sizeDownloaded"}) {
        QVERIFY2(record.value(key).isDouble(), key);
    }
}

// A damaged record still gives an entry: a field that cannot be used falls back to its default and
// the others are kept.
void TestDownloadItem::decodeTolerance_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<quint64>("status");
    QTest::addColumn<QString>("vkID");

    // A missing status counts as connecting, which is different from the unknown numbers below.
    QTest::newRow("empty record") << QByteArray("{}") << QString() << qint64(0)
                                  << quint64(DownloadStatusConnecting) << QString();
    // A plain absolute path is accepted as well as the file URL that recordRoundTrip() stores.
    QTest::newRow("plain path") << QByteArray(R"({"path":"/a/b c.mp3","status":4,"size":7})") << "/a/b c.mp3"
                                << qint64(7) << quint64(DownloadStatusCompleted) << QString();
    // A value of the wrong type is treated as missing and is not converted: the text "4" does not
    // become status 4, and the number 5 does not become an id.
    QTest::newRow("mistyped values") << QByteArray(R"({"path":12,"size":"big","status":"4","vkID":5})")
                                     << QString() << qint64(0) << quint64(DownloadStatusConnecting)
                                     << QString();
    // A number that is no known status, too high or negative, reads as file not found, so the
    // entry does not claim to be running or finished.
    QTest::newRow("unknown status") << QByteArray(R"({"status":99})") << QString() << qint64(0)
                                    << quint64(DownloadStatusFileNotFound) << QString();
    QTest::newRow("negative status") << QByteArray(R"({"status":-1})") << QString() << qint64(0)
                                     << quint64(DownloadStatusFileNotFound) << QString();
    // 1.5 is not a whole number of bytes and is dropped, not rounded.
    QTest::newRow("fractional size") << QByteArray(R"({"size":1.5})") << QString() << qint64(0)
                                     << quint64(DownloadStatusConnecting) << QString();
    // Only a local file can be the target, so the address is dropped while the id beside it is
    // kept.
    QTest::newRow("web address as path")
        << QByteArray(R"({"path":"http://evil/x.mp3","vkID":"9"})") << QString() << qint64(0)
        << quint64(DownloadStatusConnecting) << QString("9");
    // A relative path would depend on the folder in which the program was started, so it is not
    // kept.
    QTest::newRow("relative path") << QByteArray(R"({"path":"../x.mp3"})") << QString() << qint64(0)
                                   << quint64(DownloadStatusConnecting) << QString();
}

void TestDownloadItem::decodeTolerance() {
    QFETCH(QByteArray, json);
    QFETCH(QString, localPath);
    QFETCH(qint64, size);
    QFETCH(quint64, status);
    QFETCH(QString, vkID);
    std::unique_ptr<TBDownloadItem> item(TBDownloadItem::fromJson(QJsonDocument::fromJson(json).object()));
    QCOMPARE(item->localPath(), localPath);
    QCOMPARE(item->size(), size);
    QCOMPARE(quint64(item->status()), status);
    QCOMPARE(item->vkID(), vkID);
    QVERIFY(!item->operation());
}

// A history is a list of records. Both directions skip what is not an entry: encoding skips the
// null pointer, and decoding skips the number and the null appended below.
void TestDownloadItem::historyList() {
    TBDownloadItem first;
    first.setVkID("1");
    first.setStatus(DownloadStatusCompleted);
    TBDownloadItem second;
    second.setVkID("2");
    second.setStatus(DownloadStatusInQueue);
    // Three pointers go in and two records come out.
    const QJsonArray history = TBDownloadItem::encodeHistory({&first, nullptr, &second});
    QCOMPARE(history.size(), 2);

    QJsonArray withJunk = history;
    withJunk.append(42);
    withJunk.append(QJsonValue());
    QObject owner;
    bool ok = false;
    const QList<TBDownloadItem *> items = TBDownloadItem::decodeHistory(withJunk, &owner, &ok);
    QVERIFY(ok);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->vkID(), QString("1"));
    QCOMPARE(items.at(0)->status(), DownloadStatusCompleted);
    QCOMPARE(items.at(1)->vkID(), QString("2"));
    // The decoded entries are children of the owner passed in, which deletes them when it goes out
    // of scope.
    QCOMPARE(items.at(1)->parent(), &owner);
}

// A value that is not a list gives no entries and sets ok to false. This lets the caller tell a
// damaged history from an empty one.
void TestDownloadItem::historyNotAList() {
    for (const QJsonValue &value :
         {QJsonValue(), QJsonValue("text"), QJsonValue(QJsonObject{{"path", "/a"}})}) {
        // Starts as true, so the check below proves that the call has changed it.
        bool ok = true;
        QVERIFY(TBDownloadItem::decodeHistory(value, nullptr, &ok).isEmpty());
        QVERIFY(!ok);
    }
}

// Forgets the progress and marks the file as missing, but does not touch the disk: the three bytes
// written here are still there afterwards.
void TestDownloadItem::resetWithNoFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.mp3");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    TBDownloadItem item;
    item.setPath(QUrl::fromLocalFile(file));
    item.setStatus(DownloadStatusCompleted);
    item.setSizeDownloaded(3);
    item.resetWithNoFile();
    QCOMPARE(item.status(), DownloadStatusFileNotFound);
    QCOMPARE(item.sizeDownloaded(), 0);
    QVERIFY(QFile::exists(file));
}

// Follows one entry through three calls: with its partial file present, with the file already
// gone, and with a folder at that path.
void TestDownloadItem::removeFile() {
    QTemporaryDir dir;
    const QString complete = dir.filePath("a.mp3");
    const QString file = dir.filePath("a.mp3.part");
    // Both names exist at first, so the checks can show which of them is deleted.
    for (const QString &path : {complete, file}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TBDownloadItem item;
    item.setPath(QUrl::fromLocalFile(complete));
    item.setStatus(DownloadStatusDownloading);
    QCOMPARE(item.partialPath(), file);
    // The partial file goes; a complete file of the name is not the entry's.
    item.removeFile();
    QVERIFY(!QFile::exists(file));
    QVERIFY(QFile::exists(complete));
    // Removing the file is separate from the state of the entry, which the caller has to change.
    QCOMPARE(item.status(), DownloadStatusDownloading);
    // A missing file is not an error.
    item.removeFile();
    // A folder at the path is not deleted, and only logged.
    QVERIFY(QDir(dir.path()).mkdir("a.mp3.part"));
    // Names the message before the call that logs it. The test also fails if the message does not
    // come, so this line checks the logging too.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Error removing file at path: "));
    item.removeFile();
    QVERIFY(QFileInfo(file).isDir());
}

// An entry without an operation has nothing to resume. The call has to leave its status alone, so
// that a waiting entry keeps its place in the queue.
void TestDownloadItem::resumeWithoutTransferOnlyLogs() {
    TBDownloadItem item;
    item.setStatus(DownloadStatusInQueue);
    QTest::ignoreMessage(QtInfoMsg, "Resume download Error");
    item.resume();
    QCOMPARE(item.status(), DownloadStatusInQueue);
}

// Follows the resume state through the stored text, then checks the cases in which a record has
// none or holds something unusable.
void TestDownloadItem::resumeStateRecord() {
    const TBAudioItemPtr track = std::make_shared<TBAudioItem>("Ärtist", "Title \"1\"", 245, 320, 9800000,
                                                               "http://h/a.mp3", "5", "1", false);
    std::unique_ptr<TBDownloadItem> made(TBDownloadItem::forTrack(track, "/home/u/Music"));
    TBDownloadItem &item = *made;
    item.setStatus(DownloadStatusDownloading);
    item.setSizeDownloaded(1048576);
    // The bytes received, the entity tag, the date of last change, and whether the transfer was
    // already complete. The byte count equals sizeDownloaded() of the entry.
    const TBResumeState state{1048576, "\"5f-abc\"", "Wed, 01 May 2024 10:00:00 GMT", false};
    item.setResumeState(state);

    // An unfinished entry carries how it goes on, beside the eight fields.
    const QJsonObject record = item.toJson();
    QStringList keys = record.keys();
    keys.sort();
    QCOMPARE(keys, QStringList({"duration", "kbps", "path", "resume", "size", "sizeDownloaded", "status",
                                "url", "vkID"}));
    const QByteArray stored = QJsonDocument(record).toJson(QJsonDocument::Compact);
    std::unique_ptr<TBDownloadItem> copy(TBDownloadItem::fromJson(QJsonDocument::fromJson(stored).object()));
    // The values are compared as a whole, including the quotes that are part of the entity tag.
    QCOMPARE(copy->resumeState(), state);
    // The track's names go with it: the tags of a file finished after a
    // restart, when the entry has no track, are the track's all the same.
    const QJsonObject resume = record.value("resume").toObject();
    QCOMPARE(resume.value("artist").toString(), QString("Ärtist"));
    QCOMPARE(resume.value("title").toString(), QString("Title \"1\""));
    // The copy has no track, yet it writes the same record, names included. They therefore survive
    // a second restart as well as the first.
    QCOMPARE(copy->toJson(), record);

    // A completed entry has nothing to go on from.
    item.setStatus(DownloadStatusCompleted);
    // The state was set on this entry and has not been cleared; the completed status alone keeps
    // it out of the record.
    QVERIFY(!item.toJson().contains("resume"));

    // A record of an older version (the eight fields) still loads, with no
    // resume state; so does one whose resume state is not an object.
    QJsonObject older = record;
    older.remove("resume");
    std::unique_ptr<TBDownloadItem> old(TBDownloadItem::fromJson(older));
    QCOMPARE(old->status(), DownloadStatusDownloading);
    QCOMPARE(old->sizeDownloaded(), 1048576);
    QCOMPARE(old->resumeState(), TBResumeState());
    // A list in place of the object is ignored like a missing state, and the rest of the record
    // still loads.
    older.insert("resume", QJsonArray{1, 2});
    std::unique_ptr<TBDownloadItem> odd(TBDownloadItem::fromJson(older));
    QCOMPARE(odd->resumeState(), TBResumeState());
}

// If-Range lets a server send the rest of a file only if it is unchanged. The value is a strong
// entity tag when there is one, otherwise the date, and empty when neither is usable.
void TestDownloadItem::ifRangeValidator_data() {
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray date = "Wed, 01 May 2024 10:00:00 GMT";
    QTest::newRow("strong tag") << QByteArray("\"v1\"") << date << QByteArray("\"v1\"");
    // A weak tag never matches a range: the date stands in for it.
    QTest::newRow("weak tag") << QByteArray("W/\"v1\"") << date << date;
    QTest::newRow("date only") << QByteArray() << date << date;
    // With a weak tag and no date nothing can prove that the file is the same, so there is no
    // value to send.
    QTest::newRow("weak tag, no date") << QByteArray("W/\"v1\"") << QByteArray() << QByteArray();
    QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
}

void TestDownloadItem::ifRangeValidator() {
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(QByteArray, expected);
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    QCOMPARE((TBResumeState{100, etag, lastModified, false}.ifRange()), expected);
}

// A row gives the stored record and the files found on disk, then the status and byte count
// expected. Here "stored" is the byte count of the record, and "complete" is the flag of the
// resume state, not the status of the entry.
void TestDownloadItem::restoreAfterRestart_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("hasResume");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<qint64>("partialSize"); // -1: no partial file
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<qint64>("expectedBytes");

    const int done = DownloadStatusCompleted;
    const int running = DownloadStatusDownloading;
    const int paused = DownloadStatusPaused;
    const int gone = DownloadStatusFileNotFound;
    // The presence of the file is enough. The test writes 10 bytes to it while the record says
    // 1000, and the stored count stays.
    QTest::newRow("completed, file there")
        << done << 1000LL << false << false << -1LL << true << done << 1000LL;
    QTest::newRow("completed, file gone") << done << 1000LL << false << false << -1LL << false << gone << 0LL;
    // There are 600 bytes on disk, but without a resume state nothing tells which version of the
    // remote file they belong to, so the entry cannot go on.
    QTest::newRow("older unfinished record")
        << paused << 400LL << false << false << 600LL << false << gone << 0LL;
    // The file holds what was written after the last store: it counts for
    // what was stored, and never for more than the file holds.
    QTest::newRow("file holds more") << running << 400LL << true << false << 600LL << false << paused
                                     << 400LL;
    // The smaller of the two counts is used: 800 stored against 600 on disk gives 600. Going on
    // from 800 would leave a hole in the file.
    QTest::newRow("file holds less") << running << 800LL << true << false << 600LL << false << paused
                                     << 600LL;
    // Waiting for a stream when the program ended: it waits again.
    const int queued = DownloadStatusInQueue;
    QTest::newRow("in queue") << queued << 0LL << false << false << -1LL << false << queued << 0LL;
    // No transfer survives the end of the program, so an entry that was connecting joins the
    // queue.
    QTest::newRow("connecting") << int(DownloadStatusConnecting) << 0LL << false << false << -1LL << false
                                << queued << 0LL;
    // With the partial file missing, or empty as in the next row, there is nothing to continue
    // from, even though the resume state is there.
    QTest::newRow("partial file gone") << running << 400LL << true << false << -1LL << false << gone << 0LL;
    QTest::newRow("partial file empty") << running << 400LL << true << false << 0LL << false << gone << 0LL;
    // The transfer was complete; the tags may have grown the file.
    QTest::newRow("tags pending") << running << 1000LL << true << true << 1200LL << false << paused << 1000LL;
    // The program ended after the partial file got its final name and before the record was
    // updated. The complete flag, the missing partial file and the present target together show
    // that the download is finished.
    QTest::newRow("renamed, not yet stored")
        << running << 1000LL << true << true << -1LL << true << done << 1000LL;
}

// Sets up the record and the files of one row, restores the entry, then checks the entry and the
// folder.
void TestDownloadItem::restoreAfterRestart() {
    QFETCH(int, status);
    QFETCH(qint64, stored);
    QFETCH(bool, hasResume);
    QFETCH(bool, complete);
    QFETCH(qint64, partialSize);
    QFETCH(bool, targetExists);
    QFETCH(int, expectedStatus);
    QFETCH(qint64, expectedBytes);

    QTemporaryDir dir;
    const QString target = dir.filePath("A - B.mp3");
    TBDownloadItem item;
    item.setPath(QUrl::fromLocalFile(target));
    item.setStatus(DownloadStatus(status));
    item.setSizeDownloaded(stored);
    // The resume state gets the stored count too, so both numbers start out equal.
    if (hasResume) {
        item.setResumeState(TBResumeState{stored, "\"v1\"", QByteArray(), complete});
    }
    // Returns true when all bytes were written. The file is closed on return, so its size on disk
    // is right before the entry is restored.
    const auto writeBytes = [](const QString &path, qint64 size) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
    };
    // 0 creates an empty partial file, while -1 creates none.
    if (partialSize >= 0) {
        QVERIFY(writeBytes(item.partialPath(), partialSize));
    }
    if (targetExists) {
        QVERIFY(writeBytes(target, 10));
    }

    item.restoreAfterRestart();
    QCOMPARE(int(item.status()), expectedStatus);
    QCOMPARE(item.sizeDownloaded(), expectedBytes);
    // Paused is the one restored status from which a transfer can be resumed, so the two must
    // agree in all rows.
    QCOMPARE(item.canResume(), expectedStatus == DownloadStatusPaused);
    if (expectedStatus == DownloadStatusPaused) {
        // The count in the resume state has to be lowered with the one of the entry, 600 in the
        // "file holds less" row, since the transfer goes on from there.
        QCOMPARE(item.resumeState().bytes, expectedBytes);
        QVERIFY(item.ownsPartialFile());
    }
    // The files stay as they were found.
    QCOMPARE(QFileInfo(item.partialPath()).exists(), partialSize >= 0);
    QCOMPARE(QFileInfo(target).exists(), targetExists);
}

QTEST_GUILESS_MAIN(TestDownloadItem)
#include "tst_downloaditem.moc"
