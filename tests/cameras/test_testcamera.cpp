/*
 * Exercises TestCamera, a scriptable CameraInterface that records every call with its arguments
 * and answers from scripts set beforehand. Frames go in through pushFrame only while the camera is
 * open and only at frameBytes length, and each comes out once through copyFrame. Scripted answers
 * for isConnected, reconnect, queryMeasure and loadDefaultsAndRead are used in order, then fall
 * back to a default or to no answer. A prototype built from Options lists devices and creates
 * cameras that fail to open for listed serials.
 */
#include "testcamera.h"

#include "params/systemparam.h"

#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using ::testing::ElementsAre;

TEST(TestCamera, RecordsEveryCallWithItsArguments)
{
    TestCamera camera;
    camera.setTrigger(false);
    camera.setExposure(12);
    camera.setMirror(true, false);
    camera.setAutoWDR(true);
    camera.setFrameRate(3);
    camera.queryMeasure(QVariant(QJsonObject{{"detect", 1}, {"funcNO", 2}}), nullptr, 0);

    // callTexts renders each call as name(args), with booleans as words and a JSON argument in
    // compact form.
    EXPECT_THAT(camera.callTexts(),
                ElementsAre("setTrigger(false)", "setExposure(12)", "setMirror(true, false)",
                            "setAutoWDR(true)", "setFrameRate(3)",
                            R"(queryMeasure({"detect":1,"funcNO":2}, 0))"));
    // Given names, callTexts keeps only those calls, still in call order.
    EXPECT_THAT(camera.callTexts({"setExposure", "setFrameRate"}),
                ElementsAre("setExposure(12)", "setFrameRate(3)"));
    EXPECT_EQ(camera.callCount("setMirror"), 1);
    // Index 1 is setExposure, the second call; args holds the values themselves, not their text.
    EXPECT_EQ(camera.calls().at(1).args, QVariantList{12});

    camera.clearCalls();
    EXPECT_TRUE(camera.calls().isEmpty());
}

TEST(TestCamera, DeliversEachPushedFrameOnce)
{
    TestCamera::Options options;
    options.width = 4;
    options.height = 2;
    TestCamera camera(options);
    ASSERT_TRUE(camera.openCamera());
    // 4 x 2 grey pixels at one byte each.
    ASSERT_EQ(camera.frameBytes(), 8);

    ASSERT_TRUE(camera.pushFrame(QByteArray("abcdefgh")));
    QByteArray dst(8, '-');
    EXPECT_TRUE(camera.copyFrame(dst.data()));
    EXPECT_EQ(dst, QByteArray("abcdefgh"));
    // The first copy took the frame; without a new push there is nothing to deliver.
    EXPECT_FALSE(camera.copyFrame(dst.data()));

    // A 5-byte frame does not match the 8-byte size and is refused.
    EXPECT_FALSE(camera.pushFrame(QByteArray("short"))) << "a frame of another length";
    int frames = -1;
    // frameDelta counts the one accepted push, then reports false and zero once no frame has come
    // since.
    EXPECT_TRUE(camera.frameDelta(&frames));
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(camera.frameDelta(&frames));
    EXPECT_EQ(frames, 0);
}

TEST(TestCamera, ColourFramesAreFourTimesGreyFrames)
{
    TestCamera grey;
    TestCamera colour;
    colour.setColor(true);
    grey.openCamera();
    colour.openCamera();
    EXPECT_EQ(colour.frameBytes(), 4 * grey.frameBytes());
    EXPECT_TRUE(colour.isColor());
}

TEST(TestCamera, NoFramesBeforeOpenOrAfterClose)
{
    TestCamera camera;
    // A push needs an open camera, and stopAndClose takes the camera back to refusing.
    EXPECT_FALSE(camera.pushFrame(uchar(1)));
    camera.openCamera();
    EXPECT_TRUE(camera.pushFrame(uchar(1)));
    camera.stopAndClose();
    EXPECT_FALSE(camera.isOpen());
    EXPECT_FALSE(camera.pushFrame(uchar(2)));
}

TEST(TestCamera, AnswersIsConnectedAndReconnectAsScripted)
{
    TestCamera camera;
    // The two scripted answers are used first, in order; after that every call gets the default
    // set here.
    camera.scriptIsConnected({false, true});
    camera.setConnectedDefault(false);
    EXPECT_FALSE(camera.isConnected());
    EXPECT_TRUE(camera.isConnected());
    EXPECT_FALSE(camera.isConnected()) << "script used up: the default";

    // Without a script, reconnect fails; that call is still recorded and is one of the three
    // counted.
    EXPECT_FALSE(camera.reconnect()) << "unscripted reconnect fails";
    camera.scriptReconnect({false, true});
    EXPECT_FALSE(camera.reconnect());
    EXPECT_TRUE(camera.reconnect());
    EXPECT_EQ(camera.callCount("reconnect"), 3);
}

TEST(TestCamera, AnswersScriptedMeasurementsOnly)
{
    TestCamera camera;
    const QJsonObject reply{{"value", 81.5}, {"point_x", 0.25}, {"point_y", 0.5}};
    camera.scriptMeasure(2, 3, reply);

    QVariant result;
    // Replies are keyed by detect and funcNO, and 2 and 3 match the script.
    camera.queryMeasure(QVariant(QJsonObject{{"detect", 2}, {"funcNO", 3}}), &result, 0);
    EXPECT_EQ(result.toJsonObject(), reply);

    QVariant untouched(42);
    // funcNO 4 has no scripted reply, so the result keeps its previous value.
    camera.queryMeasure(QVariant(QJsonObject{{"detect", 2}, {"funcNO", 4}}), &untouched, 0);
    EXPECT_EQ(untouched, QVariant(42));
}

TEST(TestCamera, WritesScriptedDefaultsIntoTheRecord)
{
    TestCamera camera;
    // Values go to exposeTime, adjustPlus, sharp, contrast and gamma of the slot asked for, in
    // this order.
    camera.scriptDefaults({100, 8, 50, 120, 90});
    SystemParam params{};
    camera.loadDefaultsAndRead(&params, 2);
    EXPECT_EQ(params.exposeTime[2], 100);
    EXPECT_EQ(params.adjustPlus[2], 8);
    EXPECT_EQ(params.sharp[2], 50);
    EXPECT_EQ(params.contrast[2], 120);
    EXPECT_EQ(params.gamma[2], 90);
    // Slots other than the one asked for stay zero.
    EXPECT_EQ(params.exposeTime[1], 0);

    camera.loadDefaultsAndRead(&params, 8);  // no such slot: nothing written
    // The call is recorded even when nothing is written.
    EXPECT_EQ(camera.callCount("loadDefaultsAndRead"), 2);
}

TEST(TestCamera, PrototypeMakesCamerasOfItsDevices)
{
    TestCamera::Options options;
    options.iid = QStringLiteral("hikcamera_IID");
    // Cameras created for this serial fail openCamera.
    options.failingSerials = {"broken"};
    TestCamera prototype(options);
    prototype.setDevices({TestCamera::device(options.iid, "good"),
                          TestCamera::device(options.iid, "broken", 1)});

    const QList<CameraInfo> devices = prototype.enumerate();
    ASSERT_EQ(devices.size(), 2);
    std::unique_ptr<CameraInterface> good(prototype.create(devices.at(0)));
    std::unique_ptr<CameraInterface> broken(prototype.create(devices.at(1)));
    EXPECT_EQ(good->iid(), QStringLiteral("hikcamera_IID"));
    EXPECT_EQ(good->serial(), QStringLiteral("good"));
    EXPECT_TRUE(good->openCamera());
    EXPECT_FALSE(broken->openCamera());
    // create is recorded with each device's serial, in creation order.
    EXPECT_THAT(prototype.callTexts({"create"}),
                ElementsAre(R"(create("good"))", R"(create("broken"))"));
}
