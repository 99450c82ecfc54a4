/*
 * Turns segments into audio frames and appends them at the offset kept in m_length. That offset
 * grows only after a successful write and flush, so it marks the end of the last whole segment;
 * calls must come one after another, as they share the file and this offset.
 */
#include "downloads/TBHlsSegmentWriter.h"

#include "hls/TBAes128.h"
#include "hls/TBMpegTsAudio.h"

#include <cerrno>

namespace {

// The error number of the last failed call on the file, never 0.
int lastFileError() {
    // A nonzero number is how onWritten() tells a file failure from a bad segment, so EIO stands
    // in when errno was not set.
    return errno != 0 ? errno : EIO;
}

} // namespace

void TBHlsSegmentWriter::reset(qint64 length) {
    m_file.close();
    m_open = false;
    m_length = length;
}

qint64 TBHlsSegmentWriter::write(const QByteArray &segment, const QByteArray &key, const QByteArray &iv,
                                 QString *error, int *fileError) {
    *fileError = 0;
    QByteArray clear;
    if (!key.isEmpty() && !TBAes128::decrypt(segment, key, iv, &clear)) {
        *error = QStringLiteral("A segment could not be decrypted with its key");
        return -1;
    }
    QByteArray frames;
    if (!TBMpegTsAudio::extract(key.isEmpty() ? segment : clear, &frames, error))
        return -1;
    // Cleared so that lastFileError() cannot pick up a number left by an earlier, unrelated call.
    errno = 0;
    if (!m_open) {
        if (!m_file.open(QIODevice::ReadWrite) || !m_file.resize(m_length) || !m_file.seek(m_length)) {
            *error = m_file.errorString();
            *fileError = lastFileError();
            m_file.close();
            return -1;
        }
        m_open = true;
    }
    if (m_file.write(frames) != frames.size() || !m_file.flush()) {
        *error = m_file.errorString();
        *fileError = lastFileError();
        return -1;
    }
    m_length += frames.size();
    return m_length;
}

bool TBHlsSegmentWriter::close(QString *error, int *fileError) {
    *fileError = 0;
    if (!m_open)
        return true;
    m_open = false;
    errno = 0;
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError) {
        *error = m_file.errorString();
        *fileError = lastFileError();
        return false;
    }
    return true;
}
