/*
 * Checks the payload builders of the five device messages, and PublishEnvelope. Each payload
 * prints its keys sorted, in indented or compact form, with exact values. The envelope's wire form
 * is compact and embeds the payload as an escaped JSON string. make() stamps each envelope with a
 * fresh business id of a fixed form and the millisecond it was made.
 */
#include "publish/iotmessages.h"
#include "publish/publishenvelope.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(Messages, deviceSetPayloadIsIndentedWithItsKeysSorted)
{
    DeviceSetMessage m;
    m.deviceId = QStringLiteral("BAD0B8E5B7D2BD49");
    // The encrypted id is set directly, so only the layout is tested here, not the encryption.
    m.encryptDeviceId = QStringLiteral("abc=");
    m.deviceName = QStringLiteral("Press 7");
    m.cameraCount = 2;
    EXPECT_EQ(m.payload().indented(), "{\n"
                                      "    \"camera_count\": 2,\n"
                                      "    \"device_id\": \"BAD0B8E5B7D2BD49\",\n"
                                      "    \"device_name\": \"Press 7\",\n"
                                      "    \"encrypt_device_id\": \"abc=\"\n"
                                      "}\n");
}

TEST(Messages, resultPayloadListsTheFourMasksAndThePeriodResult)
{
    ResultSimpleMessage m;
    m.businessId = QStringLiteral("Trevol_#0badf00d_#20260101_120000");
    m.detectTime = 1767268800;
    m.model = 1;
    m.cameraCount = 3;
    // All four detect slots are printed even though camera_count is 3.
    m.detect[0] = m.detect[2] = m.detect[3] = QStringLiteral("00000000");
    m.detect[1] = QStringLiteral("00000101");
    m.periodResult = false;
    EXPECT_EQ(m.payload().indented(), "{\n"
                                      "    \"business_id\": \"Trevol_#0badf00d_#20260101_120000\",\n"
                                      "    \"camera_count\": 3,\n"
                                      "    \"detect_0\": \"00000000\",\n"
                                      "    \"detect_1\": \"00000101\",\n"
                                      "    \"detect_2\": \"00000000\",\n"
                                      "    \"detect_3\": \"00000000\",\n"
                                      "    \"detect_time\": 1767268800,\n"
                                      "    \"model\": 1,\n"
                                      "    \"period_result\": false\n"
                                      "}\n");
}

TEST(Messages, alarmOperatePictureAndOperatePayloadsKeepTheirKeyOrder)
{
    AlarmOperateMessage alarm;
    alarm.businessId = QStringLiteral("B");
    alarm.cameras = QStringLiteral("00000001");
    alarm.detectIndex = 1;
    alarm.startTime = 100;
    alarm.finishTime = 160;
    alarm.operatorName = QStringLiteral("高级用户");
    alarm.breakMethod = 2;
    // The expected QString is converted to UTF-8, because compact() returns bytes and the
    // non-ASCII operator name must appear as raw characters.
    EXPECT_EQ(alarm.payload().compact(), QStringLiteral("{\"break_method\":2,\"business_id\":\"B\",\"cameras\":\"00000001\","
                                                        "\"detect_index\":1,\"finish_time\":160,\"operator\":\"高级用户\","
                                                        "\"start_time\":100}")
                                             .toUtf8());

    DetectPictureMessage picture;
    picture.businessId = QStringLiteral("B");
    picture.createTime = 200;
    picture.cameraIndex = 1;
    picture.detectIndex = 0;
    picture.detectResult = false;
    picture.picturePath = QStringLiteral("/root/bin-KZR/NG/1.jpg");
    // Sorting by code unit puts the camelCase keys ahead of picture_path, since 'b', 'c' and 'd'
    // precede 'p'.
    EXPECT_EQ(picture.payload().compact(), R"({"businessId":"B","cameraIndex":1,"createTime":200,"detectIndex":0,)"
                                           R"("detectResult":false,"picture_path":"/root/bin-KZR/NG/1.jpg"})");

    OperateMessage operate;
    operate.message = QStringLiteral("line \"1\"");
    operate.operatorName = QStringLiteral("Unlogged");
    operate.type = QStringLiteral("operator");
    operate.operateTime = 300;
    EXPECT_EQ(operate.payload().compact(),
              R"({"message":"line \"1\"","operate_time":300,"operator":"Unlogged","type":"operator"})");
}

TEST(Envelope, wireFormIsCompactWithThePayloadEscapedInside)
{
    PublishEnvelope e;
    // The wire form orders its keys business_id, create_time, message, topic, whatever order the
    // fields are set in.
    e.businessId = "Trevol_#0badf00d_#20260101_120000";
    e.createTime = 1767268800123;
    e.topic = "/device/record_operate";
    // Inside the envelope each newline becomes \n, each quote \" and each backslash \\. The
    // payload's a\"b therefore turns into a\\\"b.
    e.message = "{\n    \"message\": \"a\\\"b\"\n}\n";
    EXPECT_EQ(e.wire(), R"({"business_id":"Trevol_#0badf00d_#20260101_120000","create_time":1767268800123,)"
                        R"("message":"{\n    \"message\": \"a\\\"b\"\n}\n","topic":"/device/record_operate"})");
}

TEST(Envelope, eachGetsAFreshEventIdAndTheMillisecondItWasQueued)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const PublishEnvelope a = PublishEnvelope::make("/t", "{}\n");
    const PublishEnvelope b = PublishEnvelope::make("/t", "{}\n");
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const QRegularExpression form(QStringLiteral("^Trevol_#[0-9a-f]{8}_#\\d{8}_\\d{6}$"));
    EXPECT_TRUE(form.match(QString::fromUtf8(a.businessId)).hasMatch()) << a.businessId.constData();
    // The two ids are made back to back, likely within the same second, so they must differ by
    // more than their time digits.
    EXPECT_NE(a.businessId, b.businessId);
    EXPECT_GE(a.createTime, before);
    EXPECT_LE(b.createTime, after);
}

}  // namespace
