/*
 * Test helpers: decrypting the server form of the device id with OpenSSL, separately from the code
 * under test, and building detection entries and cycle sessions with fixed values.
 */
#include "publishtestutil.h"

#include "publish/iot2bean.h"

#include <openssl/evp.h>

#include <memory>

QString decryptDeviceId(const QString &base64)
{
    const QByteArray cipher = QByteArray::fromBase64(base64.toLatin1());
    // The deleter frees the context on every return path, including the early failures.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // Decryption can write up to one block more than its input, hence the extra 16 bytes.
    QByteArray plain(cipher.size() + 16, '\0');
    int written = 0, last = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    const auto *key = reinterpret_cast<const unsigned char *>(Iot2BeanNS::Iot2Bean::kDeviceIdKey);
    // Any failing step gives an empty result. A wrong key or bad padding makes the final step
    // fail.
    if (cipher.isEmpty() || EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key, nullptr) != 1
        || EVP_DecryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char *>(cipher.constData()),
                             cipher.size())
               != 1
        || EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1)
        return QString();
    plain.resize(written + last);
    if (!plain.startsWith("qaltix_"))
        return QString();
    // Removes the 7-byte prefix. For example, 44 base64 characters decode to 32 bytes; these
    // decrypt to the 7-byte prefix, a 16-character identity and 9 bytes of padding.
    return QString::fromUtf8(plain.mid(7));
}

SessionEntry detectionEntry(int camera, int position, bool cameraOk, std::initializer_list<bool> roiFlags)
{
    SessionEntry entry;
    entry.camera = camera;
    entry.detectIndex = position;
    entry.result = cameraOk;
    // ROI keys are "camera;position;index" with the index in flag order, so camera 1, position 0,
    // flags {true, false} give "1;0;0" → true and "1;0;1" → false. No flags give no ROI results.
    int roi = 0;
    for (bool ok : roiFlags)
        entry.roiResults.insert(QStringLiteral("%1;%2;%3").arg(camera).arg(position).arg(roi++), ok);
    return entry;
}

CycleSession cycleSession(const QString &businessId, int cameraCount)
{
    CycleSession session;
    session.businessId = businessId;
    // A fixed time keeps the sessions the same from run to run.
    session.detectTime = 1767268800;
    session.cameraCount = cameraCount;
    session.model = 0;
    return session;
}
