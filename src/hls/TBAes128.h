#pragma once

#include <QByteArray>

// AES-128-CBC decryption of HLS segments through OpenSSL's libcrypto.
class TBAes128 {
public:
    // Decrypts a whole segment and removes its PKCS#7 padding; false when the key or IV is not 16 bytes,
    // the data is not a whole number of blocks or the padding is wrong (a wrong key, as a rule).
    static bool decrypt(const QByteArray &data, const QByteArray &key, const QByteArray &iv, QByteArray *out);
    // Decrypts the leading whole blocks of a segment (its first bytes, as a range request gave them),
    // without looking for padding.
    static bool decryptPrefix(const QByteArray &data, const QByteArray &key, const QByteArray &iv,
                              QByteArray *out);
};
