/*
 * These Qt Test cases drive TBTagWriter::writeArtistAndTitle on real files and check what it
 * leaves on disk. A typical case copies a silent MP3 out of the resources, keeps its bytes, calls
 * the writer, then compares everything after the tag with the kept bytes and reads the names back
 * through TagLib, ffprobe or both. The refusal cases expect false, an error text and unchanged
 * content. Cases share one temporary folder, a file counter and the track length that initTestCase
 * measures before the others run.
 */
#include "downloads/TBTagWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TBTagProbe.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened and an empty file both give an empty array, so initTestCase checks
// separately that the resource has content.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates an existing file. An empty array counts as success (0 bytes
// written, size 0), which the "empty" refusal row relies on.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using TBTagProbe::afterTag;
using TBTagProbe::ffprobeTags;
using TBTagProbe::id3v2Length;

// Whether files in the folder can get blocks inserted at their start.
bool canInsertBlocks(const QString &folder) {
    const QString path = QDir(folder).filePath(".insert-probe");
    // The probe needs content first, because a range can only be inserted before the end of a
    // file, and offset 0 of an empty file is already its end.
    if (!writeFile(path, QByteArray(64 * 1024, 'x'))) {
        return false;
    }
    bool inserted = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd >= 0) {
        // Offset and length must be multiples of the filesystem block size; 0 and 64 KiB fit the
        // common 4096-byte block (65536 = 16 * 4096).
        inserted = ::fallocate(fd, FALLOC_FL_INSERT_RANGE, 0, 64 * 1024) == 0;
        ::close(fd);
    }
    // The probe has to go before returning, since tagsInPlaceOrThroughACopy counts the files in
    // the same folder right afterwards, hidden ones included.
    QFile::remove(path);
    return inserted;
}

ino_t inodeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Only the first frame with this id is read, so a test that cares about duplicates must check the
// list size itself. A missing frame gives a null string. Both conversions use UTF-8, which keeps
// text outside Latin-1 intact.
QString frameText(TagLib::ID3v2::Tag *tag, const char *id) {
    const TagLib::ID3v2::FrameList frames = tag->frameListMap()[id];
    return frames.isEmpty() ? QString() : QString::fromStdString(frames.front()->toString().to8Bit(true));
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot it is named after.
class TestTagWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use, so copies are track-1.mp3, track-2.mp3 and so on, and no row meets a
    // file tagged by an earlier one.
    int m_files = 0;
    int m_silentMilliseconds = 0;

    // A fresh copy of the silent track (no tag of its own).
    QString silentCopy(const QString &folder = {}) {
        // The bytes are written out anew because QFile::copy would pass on the read-only
        // permissions of a Qt resource. A failed write returns an empty path.
        const QString path = QDir(folder.isEmpty() ? m_dir.path() : folder)
                                 .filePath(QStringLiteral("track-%1.mp3").arg(++m_files));
        if (!writeFile(path, readFile(":/silent.mp3"))) {
            return {};
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(!readFile(":/silent.mp3").isEmpty());
        // Later cases compare the audio after the new tag with the whole original file, which only
        // holds if the resource starts without a tag.
        QCOMPARE(id3v2Length(readFile(":/silent.mp3")), 0);
        const QString path = silentCopy();
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        QVERIFY(file.audioProperties());
        m_silentMilliseconds = file.audioProperties()->lengthInMilliseconds();
        QVERIFY(m_silentMilliseconds > 0);
    }

    void writesArtistAndTitle_data() {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expectedArtist");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("latin") << "Artist"
                               << "Title"
                               << "Artist"
                               << "Title";
        // The note emoji lies outside the 16-bit range: two QChar units in memory, four bytes in
        // UTF-8.
        const QString artist = QStringLiteral("Группа «Ёж» & Co / №1 ⁂");
        const QString title = QStringLiteral("Песня? \"Да\" <3> * 100% | ♪ 🎵 \\ :");
        QTest::newRow("cyrillic and symbols") << artist << title << artist << title;
        // Control characters count as spaces, runs shrink to one space and the ends are trimmed:
        // "a", NUL, "b", CR, LF, two spaces, "c" becomes "a b c". QStringLiteral keeps the NUL,
        // where a plain C string would end at it.
        QTest::newRow("line breaks and spaces")
            << QStringLiteral("  Иван\nПетров\t ") << QStringLiteral("a\u0000b\r\n  c") << "Иван Петров"
            << "a b c";
    }

    void writesArtistAndTitle() {
        QFETCH(QString, artist);
        QFETCH(QString, title);
        QFETCH(QString, expectedArtist);
        QFETCH(QString, expectedTitle);
        const QString path = silentCopy();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // Read back rather than compared with the flags set above, because Qt also reports the
        // rights of the current user as separate flags.
        const QFile::Permissions permissions = QFile::permissions(path);
        const QByteArray before = readFile(path);

        QString error;
        QVERIFY2(TBTagWriter::writeArtistAndTitle(path, artist, title, &error), qPrintable(error));

        const QByteArray after = readFile(path);
        QVERIFY(id3v2Length(after) > 0);
        QVERIFY(afterTag(after) == before);
        const QJsonObject tags = ffprobeTags(path);
        QCOMPARE(tags.value("artist").toString(), expectedArtist);
        QCOMPARE(tags.value("title").toString(), expectedTitle);
        {
            TagLib::MPEG::File file(QFile::encodeName(path).constData());
            QVERIFY(file.hasID3v2Tag());
            // A file that had no tag gets version 2.4.
            QCOMPARE(file.ID3v2Tag()->header()->majorVersion(), 4u);
            QCOMPARE(frameText(file.ID3v2Tag(), "TPE1"), expectedArtist);
            QCOMPARE(frameText(file.ID3v2Tag(), "TIT2"), expectedTitle);
            // Still the same audio to a reader.
            QVERIFY(file.audioProperties());
            QCOMPARE(file.audioProperties()->lengthInMilliseconds(), m_silentMilliseconds);
        }
        QCOMPARE(QFile::permissions(path), permissions);
        // No copy left behind.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".tunebox-tag").size(), 0);
    }

    // A tag already in the file keeps its other frames and its version; a
    // tag at the end of the file is not touched.
    void keepsTheRestOfAnExistingTag_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("2.3") << 3;
        QTest::newRow("2.4") << 4;
    }

    void keepsTheRestOfAnExistingTag() {
        QFETCH(int, version);
        const QString path = silentCopy();
        {
            TagLib::MPEG::File file(QFile::encodeName(path).constData());
            TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
            tag->setAlbum(TagLib::String("Альбом", TagLib::String::UTF8));
            tag->setArtist("Old artist");
            // A second TPE1 beside the one from setArtist; the writer has to replace both with a
            // single frame. The tag takes ownership in addFrame, so nothing is deleted here.
            auto *second = new TagLib::ID3v2::TextIdentificationFrame("TPE1", TagLib::String::UTF8);
            second->setText("Another old artist");
            tag->addFrame(second);
            tag->setTitle("Old title");
            file.ID3v1Tag(true)->setTitle("v1 title");
            // DoNotDuplicate stops TagLib from filling empty fields of one tag from the other, so
            // the two tags stay distinct. The enclosing block closes the file before its bytes are
            // read.
            QVERIFY(file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                              version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                              TagLib::File::DoNotDuplicate));
        }
        const QByteArray before = readFile(path);
        // An ID3v1 tag is the last 128 bytes of a file and begins with "TAG".
        QVERIFY(before.right(128).startsWith("TAG"));

        QString error;
        QVERIFY2(TBTagWriter::writeArtistAndTitle(path, "Новый", "Заголовок", &error), qPrintable(error));

        const QByteArray after = readFile(path);
        // The bytes after the front tag include the ID3v1 tag, so this covers the audio and the
        // end tag together.
        QVERIFY(afterTag(after) == afterTag(before));
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QCOMPARE(int(tag->header()->majorVersion()), version);
        QCOMPARE(tag->frameListMap()["TPE1"].size(), 1u);
        QCOMPARE(frameText(tag, "TPE1"), QString("Новый"));
        QCOMPARE(frameText(tag, "TIT2"), QString("Заголовок"));
        QCOMPARE(frameText(tag, "TALB"), QString("Альбом"));
        QCOMPARE(QString::fromStdString(file.ID3v1Tag()->title().to8Bit(true)), QString("v1 title"));
        QCOMPARE(ffprobeTags(path).value("album").toString(), QString("Альбом"));
    }

    // Names longer than a filesystem block make the tag grow past the room
    // that any old tag or the first inserted block gives it.
    void longNamesGrowTheTag_data() {
        QTest::addColumn<bool>("oldTag");
        QTest::addColumn<int>("length");
        QTest::newRow("no tag, one block") << false << 100;
        QTest::newRow("no tag, several blocks") << false << 5000;
        QTest::newRow("old tag, several blocks") << true << 5000;
    }

    void longNamesGrowTheTag() {
        QFETCH(bool, oldTag);
        QFETCH(int, length);
        const QString path = silentCopy();
        if (oldTag) {
            TagLib::MPEG::File file(QFile::encodeName(path).constData());
            file.ID3v2Tag(true)->setAlbum("Album");
            QVERIFY(file.save(TagLib::MPEG::File::ID3v2));
        }
        const QByteArray before = readFile(path);
        const QString title = QString(length, QChar(0x0436)); // two UTF-8 bytes each
        QString error;
        QVERIFY2(TBTagWriter::writeArtistAndTitle(path, "Artist", title, &error), qPrintable(error));
        const QByteArray after = readFile(path);
        QVERIFY(afterTag(after) == afterTag(before));
        // 5000 letters take 10000 bytes, more than two 4096-byte blocks, and the headers come on
        // top, hence strictly greater.
        QVERIFY(id3v2Length(after) > 2 * length);
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        QCOMPARE(frameText(file.ID3v2Tag(), "TIT2"), title);
        QCOMPARE(frameText(file.ID3v2Tag(), "TALB"), oldTag ? QString("Album") : QString());
        QCOMPARE(ffprobeTags(path).value("title").toString(), title);
        QVERIFY(file.audioProperties());
        QCOMPARE(file.audioProperties()->lengthInMilliseconds(), m_silentMilliseconds);
    }

    // Where the filesystem can insert blocks, the file is tagged where it is
    // (the same file, not a copy renamed over it); elsewhere through a copy.
    // Both give the same tag in front of the same audio.
    void tagsInPlaceOrThroughACopy_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("test folder") << QString();
        QTest::newRow("memory filesystem") << QStringLiteral("/dev/shm");
    }

    void tagsInPlaceOrThroughACopy() {
        QFETCH(QString, folder);
        // A new folder for each row, so the file count at the end can be exact.
        QTemporaryDir scratch(QDir(folder.isEmpty() ? m_dir.path() : folder).filePath("tag-XXXXXX"));
        if (!scratch.isValid()) {
            QSKIP("the folder cannot be written");
        }
        const QString path = silentCopy(scratch.path());
        const QByteArray before = readFile(path);
        const ino_t inode = inodeOf(path);
        QString error;
        QVERIFY2(TBTagWriter::writeArtistAndTitle(path, "Artist", "Title", &error), qPrintable(error));
        QVERIFY(afterTag(readFile(path)) == before);
        QCOMPARE(ffprobeTags(path).value("artist").toString(), QString("Artist"));
        // Inserting blocks keeps the inode, while a copy renamed over the file brings its own.
        // Both sides must agree: same inode where the probe succeeds, a different one where it
        // fails.
        QCOMPARE(inodeOf(path) == inode, canInsertBlocks(scratch.path()));
        QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void emptyTextLeavesItsFrame() {
        const QString path = silentCopy();
        QVERIFY(TBTagWriter::writeArtistAndTitle(path, "Artist", "Title"));
        // The blank artist shrinks to nothing, so the frame from the first call must survive while
        // the title is replaced.
        QVERIFY(TBTagWriter::writeArtistAndTitle(path, " \n", "New title"));
        const QJsonObject tags = ffprobeTags(path);
        QCOMPARE(tags.value("artist").toString(), QString("Artist"));
        QCOMPARE(tags.value("title").toString(), QString("New title"));
    }

    // Through a link the file it points at gets the tag; the link stays.
    void linkedFile() {
        const QString target = silentCopy();
        const QString link = m_dir.filePath("link.mp3");
        QVERIFY(QFile::link(target, link));
        QVERIFY(TBTagWriter::writeArtistAndTitle(link, "Linked", "Track"));
        // A copy renamed over the link's own path would turn it into a regular file and fail here.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ffprobeTags(target).value("artist").toString(), QString("Linked"));
    }

    void refusesWhatCannotBeTagged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << "notes.mp3" << QByteArray("just some text, not audio\n");
        QTest::newRow("empty") << "empty.mp3" << QByteArray();
        QTest::newRow("truncated") << "cut.mp3" << readFile(":/silent.mp3").left(100);
        QTest::newRow("web page") << "page.mp3" << QByteArray("<html><body>Not found</body></html>");
        // The byte 'x' is 0x78, so the 614400 bytes never contain the eleven set bits that start
        // an MPEG frame.
        QTest::newRow("noise") << "noise.mp3" << QByteArray(600 * 1024, 'x');
    }

    void refusesWhatCannotBeTagged() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, bytes));
        // Taken after the file is written, so the later comparison shows both a leftover copy and
        // a lost file.
        const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        QString error;
        QVERIFY(!TBTagWriter::writeArtistAndTitle(path, "Artist", "Title", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }

    void refusesMissingFilesAndFolders() {
        QString error;
        QVERIFY(!TBTagWriter::writeArtistAndTitle(m_dir.filePath("absent.mp3"), "A", "T", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("absent.mp3")));
        const QString folder = m_dir.filePath("folder.mp3");
        QVERIFY(QDir().mkpath(folder));
        // Cleared so that the next check cannot pass on the message from the missing file.
        error.clear();
        QVERIFY(!TBTagWriter::writeArtistAndTitle(folder, "A", "T", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir(folder).isEmpty());
    }

    void refusesReadOnlyFile() {
        if (::geteuid() == 0) {
            QSKIP("root may write any file");
        }
        const QString path = silentCopy();
        const QByteArray before = readFile(path);
        // The folder stays writable, so renaming a copy over the file would still be possible; the
        // case demands a refusal because the file itself is read-only.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QString error;
        QVERIFY(!TBTagWriter::writeArtistAndTitle(path, "A", "T", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), before);
    }
};

QTEST_GUILESS_MAIN(TestTagWriter)
#include "tst_tagwriter.moc"
