/*
 * Checks that the device identity comes from the processor id and board serial, using fixed
 * reference values, and that this machine's identity has the expected shape. It also tests the
 * device id cipher: fixed ciphertexts, rejection of keys that are not 16 bytes, and a round trip
 * through the separate OpenSSL decryption helper.
 */
#include "publish/communicatemanager.h"
#include "publish/deviceidcipher.h"
#include "publish/iot2bean.h"
#include "messagecapture.h"
#include "publishtestutil.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Reference values from Python's hashlib and the openssl command line.
struct IdentityCase {
    const char16_t *processorId;
    const char16_t *boardSerial;
    const char *identity;
};

TEST(DeviceIdentity, isTheFirstEightBytesOfTheDigestOfBothSourcesInUpperCaseHex)
{
    // Either source may be empty and still give an identity, and non-ASCII text is accepted. Only
    // both empty give UNKNOWN_DEVICE.
    const IdentityCase cases[] = {
        {u"BFEBFBFF000906EA", u"PM1234567", "BAD0B8E5B7D2BD49"},
        {u"BFEBFBFF000906EA", u"", "6BCD4FA15BBF8A90"},
        {u"", u"PM1234567", "33558A970E5A9571"},
        {u"处理器", u"序列", "8FB35AC5F2CAD2AA"},
        {u"", u"", "UNKNOWN_DEVICE"},
    };
    for (const IdentityCase &c : cases)
        EXPECT_EQ(CommunicateManager::deviceIdFromSources(QString::fromUtf16(c.processorId),
                                                          QString::fromUtf16(c.boardSerial)),
                  QString::fromLatin1(c.identity));
}

TEST(DeviceIdentity, ofThisMachineIsSixteenHexDigitsOrUnknown)
{
    // Reads the real host, so only the form is checked, not a value.
    const QString id = CommunicateManager::computeDeviceId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{16}|UNKNOWN_DEVICE)$")).match(id).hasMatch()) << qPrintable(id);
}

struct CipherCase {
    const char *id;
    const char *cipher;
};

TEST(DeviceIdCipher, encryptsThePrefixedIdentityWithAes128EcbAndPkcs7)
{
    const CipherCase cases[] = {
        {"3F1A9C0D7E5B2468", "juNOdZGiTsVajq6ae4rdJ028dn353Hx1Z8RlkgCtGDg="},
        {"UNKNOWN_DEVICE", "H/9ILv2/zhcC3Y9cyBKJefWRk7uEJi+qyUM83v7BKSk="},
        // "qaltix_ABCDEFGHI" is exactly one block: a whole block of padding follows.
        {"ABCDEFGHI", "izPt6T1q4VGmOUBYXz+Bn7IggqyzwotGEEj8wsw/D+g="},
        {"", "mr8F0k7IGunL9YnMokBHfw=="},
    };
    for (const CipherCase &c : cases)
        EXPECT_EQ(Iot2BeanNS::Iot2Bean::encryptDeviceId(QLatin1String(c.id), QLatin1String(Iot2BeanNS::Iot2Bean::kDeviceIdKey)),
                  QLatin1String(c.cipher))
            << c.id;
}

TEST(DeviceIdCipher, aKeyThatIsNotSixteenBytesGivesNothing)
{
    MessageCapture log;
    // Fifteen characters are rejected before any encryption, and the rejection is logged.
    EXPECT_TRUE(DeviceIdCipher::encrypt(QStringLiteral("3F1A9C0D7E5B2468"), QStringLiteral("mqvtarplonedkiw")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Key must be 16 bytes")));
    // Sixteen characters but more bytes in UTF-8.
    EXPECT_TRUE(DeviceIdCipher::encrypt(QStringLiteral("x"), QStringLiteral("mqvtarplonedkiwü")).isEmpty());
}

TEST(DeviceIdCipher, theServerFormOfTheBeanDecryptsBackToTheIdentity)
{
    Iot2BeanNS::Iot2Bean bean;
    bean.setDeviceId(QStringLiteral("BAD0B8E5B7D2BD49"));
    // 44 base64 characters are 32 bytes: two blocks for the prefix, the 16-character identity and
    // the padding.
    EXPECT_EQ(bean.deviceIdForServer().size(), 44);
    EXPECT_EQ(decryptDeviceId(bean.deviceIdForServer()), QStringLiteral("BAD0B8E5B7D2BD49"));
}

}  // namespace
