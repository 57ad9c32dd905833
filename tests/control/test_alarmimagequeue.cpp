/*
 * Tests AlarmImageQueue, the bounded first-in first-out list between the code handing alarm
 * pictures over and the writer popping them. Pictures are built from four-character names and
 * named back the same way, so whole queues compare as strings. The overflow cases fix which
 * picture goes when the limit is reached: OK pictures before NG ones, the oldest first, a re-check
 * OK counting as NG, and a new OK taking the place of a waiting OK of the same camera and
 * position. Closing refuses new pictures and drops waiting OK ones, while NG ones still come out
 * until the queue is empty.
 */
#include "control/alarmimagequeue.h"
#include "messagecapture.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// "03NG": camera 0, position 3, NG; "03OK" an OK; "03RE" the OK of an NG
// passing its re-check (kept with the NG pictures).
AlarmImage picture(const QString &name)
{
    AlarmImage image;
    image.camera = name.mid(0, 1).toInt();
    image.position = name.mid(1, 1).toInt();
    image.ok = name.mid(2) != QLatin1String("NG");
    // "RE" is not "NG", so it is an OK picture that also carries recheckPair.
    image.recheckPair = name.mid(2) == QLatin1String("RE");
    image.picture = QImage(2, 2, QImage::Format_RGB32);
    image.picture.fill(qRgb(0, 0, 0));
    image.handedOver = QDateTime::currentDateTime();
    return image;
}

QString name(const AlarmImage &image)
{
    // Reverses picture(): the NG half of a pair still reads NG, only its OK half reads RE.
    return QStringLiteral("%1%2%3")
        .arg(image.camera)
        .arg(image.position)
        .arg(QLatin1String(image.recheckPair && image.ok ? "RE" : image.ok ? "OK" : "NG"));
}

QString drain(AlarmImageQueue &queue)
{
    // Closed first so that the loop ends at the first empty pop once the NG pictures are out; the
    // close drops any OK still waiting.
    queue.close();
    QStringList names;
    while (std::optional<AlarmImage> image = queue.pop())
        names << name(*image);
    return names.join(QLatin1Char(' '));
}

struct OverflowCase {
    const char *rule;
    const char *waiting;   // in the order handed over
    const char *incoming;
    const char *kept;      // what waits afterwards, in order
    int dropped;
};

class AlarmImageQueueOverflow : public ::testing::TestWithParam<OverflowCase>
{
};

TEST_P(AlarmImageQueueOverflow, DropsOkPicturesFirstAndNeverMoreThanItsLimit)
{
    const OverflowCase &c = GetParam();
    const QStringList waiting = QString::fromLatin1(c.waiting).split(QLatin1Char(' '));
    // A limit of three; each waiting list has at most three pictures, so filling it drops nothing.
    AlarmImageQueue queue(3);
    for (const QString &image : waiting)
        queue.push(picture(image));
    ASSERT_EQ(queue.dropped(), 0);
    MessageCapture capture;
    queue.push(picture(QString::fromLatin1(c.incoming)));
    EXPECT_EQ(queue.dropped(), c.dropped);
    // Each drop logs one such line, so their count equals dropped(). Example oldestOkGoesForAnNg:
    // 00NG 01OK 02OK is full, 03NG arrives, the oldest OK 01OK goes, leaving 00NG 02OK 03NG.
    EXPECT_EQ(capture.all().filter(QStringLiteral("alarm image writer behind")).size(), c.dropped);
    // Closing drops the OK pictures left; read what waits before that.
    QStringList kept;
    // Size taken once and popped that many times, without closing, so the waiting OK pictures are
    // seen too.
    const int size = queue.size();
    for (int i = 0; i < size; ++i) {
        std::optional<AlarmImage> image = queue.pop();
        ASSERT_TRUE(image);
        kept << name(*image);
    }
    EXPECT_EQ(kept.join(QLatin1Char(' ')), QString::fromLatin1(c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AlarmImageQueueOverflow,
    ::testing::Values(
        OverflowCase{"roomLeft", "00NG 01OK", "02OK", "00NG 01OK 02OK", 0},
        OverflowCase{"oldestOkGoesForAnNg", "00NG 01OK 02OK", "03NG", "00NG 02OK 03NG", 1},
        OverflowCase{"oldestOkGoesForAnOk", "00OK 01NG 02OK", "03OK", "01NG 02OK 03OK", 1},
        OverflowCase{"newOkGoesWhenOnlyNgWaits", "00NG 01NG 02NG", "03OK", "00NG 01NG 02NG", 1},
        OverflowCase{"recheckOkCountsAsNg", "00NG 00RE 01NG", "03OK", "00NG 00RE 01NG", 1},
        OverflowCase{"oldestNgGoesOnlyWhenOnlyNgWaits", "00NG 01NG 02NG", "03NG", "01NG 02NG 03NG", 1},
        OverflowCase{"anOkTakesTheWaitingOkOfItsPlace", "00OK 01NG 02OK", "00OK", "00OK 01NG 02OK", 1},
        OverflowCase{"anNgNeverReplacesAnNg", "00NG 01OK", "00NG", "00NG 01OK 00NG", 0},
        OverflowCase{"anOkNeverReplacesARecheckOk", "00NG 00RE", "00OK", "00NG 00RE 00OK", 0}),
    [](const ::testing::TestParamInfo<OverflowCase> &info) { return std::string(info.param.rule); });

TEST(AlarmImageQueue, GivesPicturesOutInTheOrderTheyCame)
{
    AlarmImageQueue queue;
    for (const char *image : {"11OK", "10NG", "01NG", "01RE", "00OK"})
        queue.push(picture(QString::fromLatin1(image)));
    // The first out is 11OK of camera 1; the drain then closes, which discards the waiting 00OK.
    EXPECT_EQ(queue.pop().value().camera, 1);
    EXPECT_EQ(drain(queue), QStringLiteral("10NG 01NG 01RE")) << "closing drops the waiting OK pictures";
}

TEST(AlarmImageQueue, OnceClosedRefusesNewPicturesAndStillGivesOutTheNgOnes)
{
    AlarmImageQueue queue;
    queue.push(picture(QStringLiteral("00OK")));
    queue.push(picture(QStringLiteral("01NG")));
    MessageCapture capture;
    queue.close();
    EXPECT_TRUE(capture.contains(QStringLiteral("1 OK pictures not written")));
    queue.push(picture(QStringLiteral("02NG")));
    // The refused picture is logged with one-based numbers: camera 0, position 2 reads as camera
    // 1, position 3.
    EXPECT_TRUE(capture.contains(QStringLiteral("NG picture of camera 1, position 3")));
    EXPECT_EQ(queue.size(), 1);
    EXPECT_FALSE(queue.pause(60000)) << "a closed queue does not hold the writer";
    EXPECT_EQ(drain(queue), QStringLiteral("01NG"));
    EXPECT_FALSE(queue.pop()) << "and then ends it";
}

}  // namespace
