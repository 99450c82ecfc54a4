/*
 * Both entry points run the same OpenSSL CBC decryption and differ only in whether the last block
 * is checked for padding. The output buffer gets a result only on success: a bad size leaves it
 * untouched, and a cipher failure during decryption empties it.
 */
#include "hls/TBAes128.h"

#include <openssl/evp.h>

#include <memory>

namespace {

bool run(const QByteArray &data, const QByteArray &key, const QByteArray &iv, bool padded, QByteArray *out) {
    if (key.size() != 16 || iv.size() != 16 || data.size() % 16 != 0)
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padded ? 1 : 0) != 1)
        return false;
    // OpenSSL may write up to one block more than it is given, so the buffer has 16 spare bytes
    // until the final resize.
    out->resize(data.size() + 16);
    int written = 0;
    int last = 0;
    // With padding on, the last block is held back for the final call: 32 bytes ending in 5 of
    // padding come out as 16, then 11.
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(out->data()), &written,
                          reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(out->data()) + written, &last) !=
            1) {
        out->clear();
        return false;
    }
    out->resize(written + last);
    return true;
}

} // namespace

bool TBAes128::decrypt(const QByteArray &data, const QByteArray &key, const QByteArray &iv, QByteArray *out) {
    return !data.isEmpty() && run(data, key, iv, true, out);
}

bool TBAes128::decryptPrefix(const QByteArray &data, const QByteArray &key, const QByteArray &iv,
                             QByteArray *out) {
    // A cut-off block cannot be decrypted, so 100 bytes are taken as 96.
    return run(data.left(data.size() - data.size() % 16), key, iv, false, out);
}
