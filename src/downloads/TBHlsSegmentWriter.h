#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

// The file side of an HLS download, used on the transfer's own thread: decrypts a segment, takes its
// MPEG audio frames out and appends them to the file. The file is opened at the first frames written
// after a reset and cut to the reset's length then, so an existing file stays untouched until audio
// arrives.
class TBHlsSegmentWriter : public QObject {
public:
    explicit TBHlsSegmentWriter(const QString &filePath) : m_file(filePath) {}

    // The next frames go after the first length bytes of the file.
    void reset(qint64 length);
    // Appends the frames of one segment (decrypted first when key is not empty). Returns the file's
    // length after it, or -1 with *error; *fileError is then the system's error number when the file,
    // not the segment, failed (else 0).
    qint64 write(const QByteArray &segment, const QByteArray &key, const QByteArray &iv, QString *error,
                 int *fileError);
    // Closes the file; false with *error (and the system's error number in *fileError) when what was
    // written did not reach it.
    bool close(QString *error, int *fileError);

private:
    QFile m_file;
    qint64 m_length = 0;
    bool m_open = false;
};
