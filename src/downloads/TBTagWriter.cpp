#include "downloads/TBTagWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyChunk = 4 * 1024 * 1024;

bool failWith(QString *error, const QString &reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

TagLib::String tagString(const QString &text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// Replaces every frame with this id by one UTF-8 text frame.
void setTextFrame(TagLib::ID3v2::Tag *tag, const char *id, const QString &text) {
    if (text.isEmpty()) {
        return;
    }
    tag->removeFrames(id);
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(TagLib::ByteVector(id),
                                                                          TagLib::String::UTF8);
    frame->setText(tagString(text));
    tag->addFrame(frame.release());
}

bool copyInto(QFile &source, QFile &target, QString *error) {
    QByteArray buffer;
    while (true) {
        buffer = source.read(kCopyChunk);
        if (buffer.isEmpty()) {
            break;
        }
        if (target.write(buffer) != buffer.size()) {
            return failWith(error, target.errorString());
        }
    }
    if (source.error() != QFileDevice::NoError) {
        return failWith(error, source.errorString());
    }
    if (!target.flush()) {
        return failWith(error, target.errorString());
    }
    return true;
}

// The new tag of the file: its own tag (if any) with the two frames set,
// rendered in its version (2.3 stays 2.3, anything else becomes 2.4), and
// where the file's audio begins (after the tag that it replaces).
bool renderTag(const QString &path, const QString &artist, const QString &title, QByteArray *tag,
               qint64 *audioStart, QString *error) {
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    // An mp3 has at least one frame header that a second one follows.
    if (!file.isValid() || file.firstFrameOffset() < 0) {
        return failWith(error, QStringLiteral("not an mp3 file"));
    }
    *audioStart = 0;
    bool keepV23 = false;
    if (file.hasID3v2Tag()) {
        // Only a tag at the very start is replaced; one elsewhere would
        // leave two tags in the file.
        file.seek(0);
        if (file.readBlock(3) != TagLib::ByteVector("ID3")) {
            return failWith(error, QStringLiteral("the file's tag is not at its start"));
        }
        *audioStart = file.ID3v2Tag()->header()->completeTagSize();
        keepV23 = file.ID3v2Tag()->header()->majorVersion() == 3;
    }
    TagLib::ID3v2::Tag *id3 = file.ID3v2Tag(true);
    setTextFrame(id3, "TPE1", artist);
    setTextFrame(id3, "TIT2", title);
    const TagLib::ByteVector rendered = id3->render(keepV23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    if (rendered.isEmpty()) {
        return failWith(error, QStringLiteral("the tag could not be written"));
    }
    *tag = QByteArray(rendered.data(), int(rendered.size()));
    return true;
}

// The rendered tag grown to `size` bytes with padding (zeros after the
// frames, counted in the header). False for a tag with a footer, which
// cannot have padding.
bool padTag(QByteArray *tag, qint64 size) {
    constexpr int kHeaderSize = 10;
    if (tag->size() < kHeaderSize || tag->size() > size || (uchar(tag->at(5)) & 0x10) != 0) {
        return false;
    }
    const qint64 body = size - kHeaderSize;
    if (body >= (qint64(1) << 28)) {
        return false;
    }
    tag->append(QByteArray(size - tag->size(), '\0'));
    for (int i = 0; i < 4; ++i) {
        (*tag)[6 + i] = char((body >> (7 * (3 - i))) & 0x7f);
    }
    return true;
}

bool writeAll(int fd, const char *data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

enum class InPlace { Done, Unsupported, Failed };

// Puts the tag in place of the `oldTagSize` bytes at the file's start without
// moving the audio through memory: a tag that fits is written over the old
// one with padding; a longer one gets room by inserting whole filesystem
// blocks at the start (FALLOC_FL_INSERT_RANGE: the extents shift, no bytes
// are copied), and fills that room with padding. Unsupported, with the file
// as it was, where the filesystem cannot insert blocks: the caller copies.
InPlace replaceTagInPlace(const QString &path, QByteArray tag, qint64 oldTagSize, QString *error) {
#ifdef FALLOC_FL_INSERT_RANGE
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return InPlace::Unsupported;
    }
    qint64 inserted = 0;
    const auto done = [&](InPlace result) {
        if (result == InPlace::Unsupported && inserted > 0) {
            ::fallocate(fd, FALLOC_FL_COLLAPSE_RANGE, 0, inserted);
        }
        ::close(fd);
        return result;
    };
    if (tag.size() > oldTagSize) {
        struct statfs fs {};
        if (::fstatfs(fd, &fs) != 0 || fs.f_bsize <= 0) {
            return done(InPlace::Unsupported);
        }
        const qint64 block = fs.f_bsize;
        const qint64 room = (tag.size() - oldTagSize + block - 1) / block * block;
        if (::fallocate(fd, FALLOC_FL_INSERT_RANGE, 0, room) != 0) {
            return done(InPlace::Unsupported);
        }
        inserted = room;
    }
    if (!padTag(&tag, oldTagSize + inserted)) {
        return done(InPlace::Unsupported);
    }
    // The inserted room first: should that fail (a full disk), taking the
    // room out again gives back the file as it was.
    if (!writeAll(fd, tag.constData(), inserted, 0)) {
        return done(InPlace::Unsupported);
    }
    // Then over the old tag, whose blocks already exist.
    if (!writeAll(fd, tag.constData() + inserted, oldTagSize, inserted)) {
        failWith(error, QString::fromLocal8Bit(std::strerror(errno)));
        return done(InPlace::Failed);
    }
    return done(InPlace::Done);
#else
    Q_UNUSED(path);
    Q_UNUSED(tag);
    Q_UNUSED(oldTagSize);
    Q_UNUSED(error);
    return InPlace::Unsupported;
#endif
}

} // namespace

QString TBTagWriter::frameText(const QString &text) {
    QString result = text;
    for (QChar &ch : result) {
        if (ch.category() == QChar::Other_Control) {
            ch = QLatin1Char(' ');
        }
    }
    return result.simplified();
}

bool TBTagWriter::writeArtistAndTitle(const QString &path, const QString &artist, const QString &title,
                                      QString *error) {
    const QString artistText = frameText(artist);
    const QString titleText = frameText(title);
    const QFileInfo info(path);
    if (!info.isFile()) {
        return failWith(error, QStringLiteral("no such file"));
    }
    if (!info.isWritable()) {
        return failWith(error, QStringLiteral("the file is not writable"));
    }
    if (artistText.isEmpty() && titleText.isEmpty()) {
        return true;
    }
    // Through a link the file it points at is replaced, and the link stays.
    const QString target = info.canonicalFilePath();
    QByteArray tag;
    qint64 audioStart = 0;
    if (!renderTag(target, artistText, titleText, &tag, &audioStart, error)) {
        return false;
    }
    switch (replaceTagInPlace(target, tag, audioStart, error)) {
    case InPlace::Done:
        return true;
    case InPlace::Failed:
        return false;
    case InPlace::Unsupported:
        break;
    }
    QFile source(target);
    if (!source.open(QIODevice::ReadOnly)) {
        return failWith(error, source.errorString());
    }
    const QFileInfo targetInfo(target);
    // A short name of its own: the file's name may already be as long as names go.
    QTemporaryFile copy(QDir(targetInfo.absolutePath()).filePath(QStringLiteral(".tunebox-tag-XXXXXX")));
    if (!copy.open()) {
        return failWith(error, copy.errorString());
    }
    // The new tag, then everything after the old one, copied once.
    if (copy.write(tag) != tag.size()) {
        return failWith(error, copy.errorString());
    }
    if (!source.seek(audioStart)) {
        return failWith(error, source.errorString());
    }
    if (!copyInto(source, copy, error)) {
        return false;
    }
    source.close();
    copy.close();
    if (!copy.setPermissions(source.permissions())) {
        return failWith(error, copy.errorString());
    }
    // rename(2) replaces the file in one step: readers see the old file or the
    // new one, never a half-written one.
    if (std::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0) {
        return failWith(error, QString::fromLocal8Bit(std::strerror(errno)));
    }
    copy.setAutoRemove(false);
    return true;
}
