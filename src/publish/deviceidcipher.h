#pragma once

#include <QString>

// The device identity as the agent's server is told it: "qaltix_" and the
// identity, AES-128 in ECB mode with PKCS#7 padding, in standard Base64.
namespace DeviceIdCipher {

constexpr int kKeyBytes = 16;

// Empty (and a warning) when the key is not 16 bytes of UTF-8.
QString encrypt(const QString &deviceId, const QString &key);

}  // namespace DeviceIdCipher
