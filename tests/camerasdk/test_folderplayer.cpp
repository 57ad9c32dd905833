/*
 * Checks how FolderPlayer turns the image files of one folder into sensor frames. Images play in
 * name order and wrap around, and a replaced or added file is picked up while playing. An
 * undecodable file or an empty folder gives a stated frame and one warning, and each picture is
 * scaled, mirrored and converted to the requested pixel format. The fixture writes each image
 * under a hidden name and renames it into place, and nextFrame asks renderNext for one 8 by 6
 * Mono8 frame. The last tests run several players on their own threads and follow the decoding
 * thread they share, which the last stopDecoding ends and the next frame starts again.
 */
#include "folderplayer.h"
#include "messagecapture.h"
#include "pixelconvert.h"
#include "threadnames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace camcore;

namespace {

// An 8 by 6 Mono8 frame holds 48 bytes, the size of every frame buffer and uniform image below.
constexpr int kWidth = 8;
constexpr int kHeight = 6;

class FolderPlayerTest : public ::testing::Test
{
protected:
    std::string folder() const { return dir.path().toStdString(); }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // A grey image of one value, written under a hidden name and renamed
    // into place, as a writer outside the process should.
    void putImage(const QString &name, int value, int width = kWidth, int height = kHeight)
    {
        // One hidden name serves every write. Files whose names begin with a dot are not played,
        // as HiddenFilesAndOtherFilesAreNotPlayed checks, so a half-written image is never picked
        // up.
        const QString hidden = file(QStringLiteral(".writing.png"));
        ASSERT_TRUE(cv::imwrite(hidden.toStdString(), cv::Mat(height, width, CV_8UC1, cv::Scalar(value))));
        // QFile::rename does not overwrite an existing file, so the old image is removed first and
        // the name is briefly missing.
        QFile::remove(file(name));
        ASSERT_TRUE(QFile::rename(hidden, file(name)));
    }

    // The next frame of a grey sensor.
    std::vector<uint8_t> nextFrame(FolderPlayer &player, bool mirrorX = false)
    {
        // The buffer starts as 0x5A, a byte value that no uniform image in these tests uses, so a
        // frame that renderNext leaves unwritten fails the comparison.
        std::vector<uint8_t> frame(kWidth * kHeight, 0x5A);
        EXPECT_TRUE(player.renderNext(frame.data(), frame.size(), kWidth, kHeight, PixelFormat::Mono8, mirrorX, false));
        return frame;
    }

    static std::vector<uint8_t> uniform(int value) { return std::vector<uint8_t>(kWidth * kHeight, uint8_t(value)); }

    // Each test gets its own empty folder, which is removed with the fixture.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(FolderPlayerTest, ImagesPlayInNameOrderRoundAndRound)
{
    // b is written before a, so the order checked below comes from the names, not from the order
    // of writing: a (10), then b (20), then a again.
    putImage(QStringLiteral("b.png"), 20);
    putImage(QStringLiteral("a.png"), 10);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(10));
    EXPECT_EQ(nextFrame(player), uniform(20));
    EXPECT_EQ(nextFrame(player), uniform(10));
}

TEST_F(FolderPlayerTest, ReplacedImageIsSeenOnTheNextFrame)
{
    putImage(QStringLiteral("scene.png"), 10);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(10));
    EXPECT_EQ(nextFrame(player), uniform(10));
    // The replacement is renamed into place between two frames, and the very next frame already
    // shows 200.
    putImage(QStringLiteral("scene.png"), 200);
    EXPECT_EQ(nextFrame(player), uniform(200));
}

TEST_F(FolderPlayerTest, ReplacedImageKeepsOnlyItsNewestVersionDecoded)
{
    putImage(QStringLiteral("scene.png"), 10);
    putImage(QStringLiteral("still.png"), 5);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(10));
    EXPECT_EQ(nextFrame(player), uniform(5));
    // Ten versions of scene.png, from 20 to 200 in steps of 20, each shown once before still.png's
    // 5.
    for (int value = 20; value <= 200; value += 20) {
        putImage(QStringLiteral("scene.png"), value);
        EXPECT_EQ(nextFrame(player), uniform(value));
        EXPECT_EQ(nextFrame(player), uniform(5));
    }
    // Of the eleven scene versions decoded, only the newest is kept, beside still.png's single
    // frame.
    EXPECT_EQ(player.framesKept(), 2u) << "the scene's newest version and the still image";
}

TEST_F(FolderPlayerTest, AddedImageJoinsThePlay)
{
    putImage(QStringLiteral("a.png"), 10);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(10));
    // The new b.png does not change the next frame, which is a.png's 10 again; b's 30 follows
    // after it.
    putImage(QStringLiteral("b.png"), 30);
    EXPECT_EQ(nextFrame(player), uniform(10));
    EXPECT_EQ(nextFrame(player), uniform(30));
}

TEST_F(FolderPlayerTest, UndecodableImageKeepsTheLastOneAndIsLoggedOnce)
{
    putImage(QStringLiteral("scene.png"), 40);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(40));

    MessageCapture capture;
    // Like putImage, the broken content is written under a hidden name, so the player only sees it
    // once it is renamed over scene.png.
    QFile broken(file(QStringLiteral(".broken")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    QFile::remove(file(QStringLiteral("scene.png")));
    ASSERT_TRUE(QFile::rename(broken.fileName(), file(QStringLiteral("scene.png"))));

    // Both frames after the breakage still show 40, yet only one warning is logged for the two of
    // them.
    EXPECT_EQ(nextFrame(player), uniform(40));
    EXPECT_EQ(nextFrame(player), uniform(40));
    EXPECT_EQ(capture.ofType(QtWarningMsg).size(), 1);
    EXPECT_TRUE(capture.contains(QStringLiteral("cannot decode")));
}

// OpenCV refuses a picture that declares more pixels than it reads by
// throwing; the player takes it for any undecodable one.
TEST_F(FolderPlayerTest, PictureDeclaringTooManyPixelsKeepsTheLastOne)
{
    putImage(QStringLiteral("scene.png"), 40);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(40));

    MessageCapture capture;
    QFile giant(file(QStringLiteral(".giant")));
    ASSERT_TRUE(giant.open(QIODevice::WriteOnly));
    giant.write("P5\n70000 70000\n255\n\x01\x02");
    giant.close();
    QFile::remove(file(QStringLiteral("scene.png")));
    ASSERT_TRUE(QFile::rename(giant.fileName(), file(QStringLiteral("scene.png"))));

    // As with the text file above, the last good frame of 40 stays.
    EXPECT_EQ(nextFrame(player), uniform(40));
    EXPECT_TRUE(capture.contains(QStringLiteral("cannot decode")));
}

TEST_F(FolderPlayerTest, EmptyFolderGivesBlackFramesAndOneLogLine)
{
    MessageCapture capture;
    FolderPlayer player(folder());
    // With no image at all, the frame is filled with 0, and two frames give only one warning.
    EXPECT_EQ(nextFrame(player), uniform(0));
    EXPECT_EQ(nextFrame(player), uniform(0));
    EXPECT_EQ(capture.ofType(QtWarningMsg).size(), 1);
    EXPECT_TRUE(capture.contains(QStringLiteral("no image")));
}

TEST_F(FolderPlayerTest, HiddenFilesAndOtherFilesAreNotPlayed)
{
    putImage(QStringLiteral("scene.png"), 50);
    // This file is written straight under a dot name, not renamed. The player still does not play
    // it, nor the empty notes.txt.
    ASSERT_TRUE(cv::imwrite(file(QStringLiteral(".half.png")).toStdString(), cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(1))));
    QFile notes(file(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(50));
    EXPECT_EQ(nextFrame(player), uniform(50));
}

TEST_F(FolderPlayerTest, ImageOfAnotherSizeIsScaledToTheSensor)
{
    // The source is 24 by 18. Being uniform, it is expected to stay 77 at every pixel once scaled
    // down to 8 by 6.
    putImage(QStringLiteral("big.png"), 77, kWidth * 3, kHeight * 3);
    FolderPlayer player(folder());
    EXPECT_EQ(nextFrame(player), uniform(77));
}

TEST_F(FolderPlayerTest, MirroredSensorFlipsTheImage)
{
    cv::Mat image(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    // Columns 0 to 3 stay 0, and columns 4 to 7 become 255.
    image.colRange(kWidth / 2, kWidth).setTo(255);
    ASSERT_TRUE(cv::imwrite(file(QStringLiteral("half.png")).toStdString(), image));
    FolderPlayer player(folder());
    const std::vector<uint8_t> frame = nextFrame(player, true);
    // Mirrored along x, the first pixel of the first row comes from column 7 (255) and the last
    // one from column 0 (0).
    EXPECT_EQ(frame[0], 255);
    EXPECT_EQ(frame[kWidth - 1], 0);
}

TEST_F(FolderPlayerTest, ColourImageBecomesTheSensorsFormat)
{
    cv::Mat image(kHeight, kWidth, CV_8UC3, cv::Scalar(30, 60, 90));  // blue, green, red
    ASSERT_TRUE(cv::imwrite(file(QStringLiteral("c.png")).toStdString(), image));
    FolderPlayer player(folder());
    // 8 × 6 pixels × 3 bytes = 144 bytes.
    std::vector<uint8_t> rgb(kWidth * kHeight * 3);
    ASSERT_TRUE(player.renderNext(rgb.data(), rgb.size(), kWidth, kHeight, PixelFormat::RGB8, false, false));
    // The first RGB8 pixel reads red 90, green 60, blue 30, so the stored BGR order has been
    // turned around.
    EXPECT_EQ(rgb[0], 90);
    EXPECT_EQ(rgb[1], 60);
    EXPECT_EQ(rgb[2], 30);
}

TEST_F(FolderPlayerTest, PlayersOnSeveralThreadsEachShowTheirOwnImages)
{
    constexpr int kPlayers = 4;
    constexpr int kImages = 12;
    // Gives values 1 to 48, one per player and image. A frame from another player's folder or the
    // wrong image of its own therefore differs, and no expected value is the 0 the buffers start
    // with.
    const auto valueOf = [](int player, int image) { return 1 + player * kImages + image; };
    for (int c = 0; c < kPlayers; ++c) {
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("cam%1").arg(c))));
        // Names have two digits, 00 to 11, so name order matches i; without padding, "10.png"
        // would sort before "2.png".
        for (int i = 0; i < kImages; ++i)
            putImage(QStringLiteral("cam%1/%2.png").arg(c).arg(i, 2, 10, QLatin1Char('0')), valueOf(c, i));
    }
    // Every frame of the first round decodes its image, on all players at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> cameras;
    for (int c = 0; c < kPlayers; ++c) {
        // Each player is made, used and destroyed on its own thread. Failures only count up the
        // atomic, which is checked after every thread has joined.
        cameras.emplace_back([this, c, &valueOf, &wrong] {
            FolderPlayer player(file(QStringLiteral("cam%1").arg(c)).toStdString());
            for (int i = 0; i < kImages; ++i) {
                std::vector<uint8_t> frame(kWidth * kHeight, 0);
                if (!player.renderNext(frame.data(), frame.size(), kWidth, kHeight, PixelFormat::Mono8, false, false)
                    || frame != uniform(valueOf(c, i)))
                    ++wrong;
            }
        });
    }
    for (std::thread &camera : cameras)
        camera.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// A joined thread leaves the process's list a moment after the join.
bool noThreadNamed(const QString &name)
{
    // Polls every millisecond for up to ten seconds, and returns false only once the deadline has
    // passed with the thread still listed.
    constexpr auto kLongestLeave = std::chrono::seconds(10);
    const auto until = std::chrono::steady_clock::now() + kLongestLeave;
    while (threadsNamed(name) > 0) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// The players share one decoding thread while they play; it ends when the
// last of them stops (its camera stopped streaming), and the next frame
// starts it again.
TEST_F(FolderPlayerTest, TheDecodingThreadEndsWhenTheLastPlayerStops)
{
    const QString decoding = QStringLiteral("frame decoding");
    putImage(QStringLiteral("scene.png"), 10);
    FolderPlayer first(folder());
    FolderPlayer second(folder());
    EXPECT_EQ(nextFrame(first), uniform(10));
    EXPECT_EQ(nextFrame(second), uniform(10));
    // Two players on the same folder run one decoding thread between them.
    EXPECT_EQ(threadsNamed(decoding), 1);

    first.stopDecoding();
    EXPECT_EQ(threadsNamed(decoding), 1) << "the second player still plays";
    second.stopDecoding();
    // noThreadNamed waits, because the thread may still be listed just after its join.
    EXPECT_TRUE(noThreadNamed(decoding)) << "joined with the last player's stop";

    putImage(QStringLiteral("scene.png"), 30);
    // The first player, stopped before, plays again: its frame shows the newly written 30, and the
    // decoding thread is back.
    EXPECT_EQ(nextFrame(first), uniform(30));
    EXPECT_EQ(threadsNamed(decoding), 1);
}
