#pragma once

#include <QByteArray>
#include <QtEndian>

// A PNG whose header says width × height (8-bit RGB) and whose data is a few zero bytes: a picture
// that a reader trusting its header would make gigabytes of, in under a hundred bytes.
inline QByteArray pngWithHeaderOnly(quint32 width, quint32 height) {
    const auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xffffffffu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto chunk = [&crc32](const QByteArray &type, const QByteArray &body) {
        QByteArray length(4, '\0');
        qToBigEndian(quint32(body.size()), length.data());
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(type + body), crc.data());
        return length + type + body + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}
