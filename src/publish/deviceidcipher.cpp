/*
 * Encrypts the device identity for the publishing agent using OpenSSL's EVP interface. The
 * identity gets the fixed prefix, the whole text is encrypted as UTF-8 under AES-128-ECB, and the
 * cipher bytes are returned as Base64.
 */
#include "publish/deviceidcipher.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

namespace DeviceIdCipher {
namespace {

constexpr char kPlainPrefix[] = "qaltix_";
constexpr int kBlockBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

QString encrypt(const QString &deviceId, const QString &key)
{
    const QByteArray keyBytes = key.toUtf8();
    // The length is counted in UTF-8 bytes, not characters, so a 16-character key that contains
    // non-ASCII letters is refused.
    if (keyBytes.size() != kKeyBytes) {
        qWarning("Key must be 16 bytes");
        return QString();
    }
    const QByteArray plain = (QLatin1String(kPlainPrefix) + deviceId).toUtf8();
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // PKCS#7 padding is the cipher's default: always 1 to 16 bytes.
    QByteArray cipher(plain.size() + kBlockBytes, '\0');
    int written = 0;
    int finalWritten = 0;
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    // A failed allocation or any failed EVP step gives the same empty result. The buffer is
    // released with the context.
    if (!context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(keyBytes.constData()), nullptr) != 1
        || EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char *>(plain.constData()),
                             plain.size()) != 1
        || EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        qWarning("device id could not be encrypted");
        return QString();
    }
    // Only the bytes that were actually written are kept, so the spare padding room is not
    // encoded.
    cipher.resize(written + finalWritten);
    return QString::fromLatin1(cipher.toBase64());
}

}  // namespace DeviceIdCipher
