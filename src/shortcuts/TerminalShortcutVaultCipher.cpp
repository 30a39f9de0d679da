/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL's EVP calls. `seal` draws a nonce
 * from `randomBytes` and joins nonce, ciphertext and tag into one box; `open` cuts a box apart by
 * the same fixed sizes and returns the plain bytes after the tag has matched. Both give EVP its
 * input in one order: cipher, nonce length, key with nonce, associated data, text. Nothing is kept
 * between calls.
 */
#include "shortcuts/TerminalShortcutVaultCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace TerminalShortcutVaultCipher {
namespace {

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Null when OpenSSL cannot allocate, which `seal` and `open` test before any other EVP call. The
// deleter frees the context on every return path.
Context newContext() { return Context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char *data(const QByteArray &bytes) { return reinterpret_cast<const unsigned char *>(bytes.constData()); }
unsigned char *data(QByteArray &bytes) { return reinterpret_cast<unsigned char *>(bytes.data()); }

std::optional<QByteArray> failure(QString *error, const char *text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> randomBytes(int bytes)
{
    QByteArray result(bytes, Qt::Uninitialized);
    if (RAND_bytes(data(result), bytes) != 1)
        return std::nullopt;
    return result;
}

std::optional<QByteArray> seal(const QByteArray &plain, const QByteArray &key, const QByteArray &associatedData,
                               QString *error)
{
    if (key.size() != keyBytes)
        return failure(error, "the vault key does not have 32 bytes");
    // Drawn anew for each box, because GCM loses its protection when a nonce repeats under the
    // same key.
    const std::optional<QByteArray> nonce = randomBytes(nonceBytes);
    if (!nonce)
        return failure(error, "the system's random source failed");
    const Context context = newContext();
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(tagBytes, Qt::Uninitialized);
    int length = 0;
    // The nonce length has to be set before key and nonce go in. An update with a null output
    // takes its input as associated data, so it comes before the text. The tag exists only after
    // the final call.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, data(key), data(*nonce)) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &length, data(associatedData), int(associatedData.size())) != 1
        || EVP_EncryptUpdate(context.get(), data(cipher), &length, data(plain), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), data(cipher) + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, data(tag)) != 1)
        return failure(error, "sealing failed");
    // Five plain bytes give a box of 12 + 5 + 16 = 33 bytes.
    return *nonce + cipher + tag;
}

std::optional<QByteArray> open(const QByteArray &box, const QByteArray &key, const QByteArray &associatedData,
                               QString *error)
{
    if (key.size() != keyBytes)
        return failure(error, "the vault key does not have 32 bytes");
    // A box of exactly 28 bytes passes: it holds an empty text. Anything shorter would make the
    // length of `cipher` below negative.
    if (box.size() < nonceBytes + tagBytes)
        return failure(error, "the sealed entry is too short");
    const QByteArray nonce = box.left(nonceBytes);
    const QByteArray cipher = box.mid(nonceBytes, box.size() - nonceBytes - tagBytes);
    QByteArray tag = box.right(tagBytes);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    const Context context = newContext();
    int length = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, data(key), data(nonce)) != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &length, data(associatedData), int(associatedData.size())) != 1
        || EVP_DecryptUpdate(context.get(), data(plain), &length, data(cipher), int(cipher.size())) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, data(tag)) != 1)
        return failure(error, "opening failed");
    // The update above has already written `plain`, but the tag is compared here, so those bytes
    // must not leave the function earlier.
    if (EVP_DecryptFinal_ex(context.get(), data(plain) + length, &length) != 1)
        return failure(error, "the sealed entry does not authenticate (damaged, or sealed under another key or account)");
    return plain;
}

}  // namespace TerminalShortcutVaultCipher
