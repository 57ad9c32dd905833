// The USB export, the USB update and the factory reset, with a temporary
// folder standing in for the USB disk and the host commands recorded.
#include "maintenancefixture.h"

#include "base/texttable.h"
#include "settings/maintenancepaths.h"
#include "settings/usbactions.h"
#include "settings/usbtransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Fixture for the USB actions. Each test gets a fresh temporary folder as the disk. The host
// reports two cameras and two positions, so the export treats frames of a third camera, such as
// cammer31, as not in use.
class UsbActionsTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // If the temporary folder could not be made, the test stops here, before any action writes
        // to a mount point that does not exist.
        ASSERT_TRUE(disk.isValid());
        // The actions treat the temporary folder as the mounted USB disk. Tests that clear the
        // mount point or aim it at a file cover the missing-disk and unwritable cases.
        maintenance.mountPoint = disk.path();
        host.cameras = 2;
        host.positions = 2;
    }

    void TearDown() override
    {
        // Both hooks are static, so they are reset here. Otherwise a chooser or copy observer set
        // by one test would carry into the next.
        UsbActions::setFileChooserForTesting({});
        UsbTransfer::setCopyObserverForTesting({});
        MaintenanceTest::TearDown();
    }

    // `relative` goes from the installation once the export has begun
    // copying, before it reaches that file.
    void removeWhileCopying(const QString &relative)
    {
        // The observer runs for each copied file and ignores its argument. `removed` takes the
        // result of QFile::remove, so a failed removal is retried on the next call, and after one
        // success the observer does nothing.
        UsbTransfer::setCopyObserverForTesting([this, relative, removed = false](const QString &) mutable {
            if (!removed)
                removed = QFile::remove(path(relative));
        });
    }

    // The one dated folder the export made on the disk.
    QString exportedFolder() const
    {
        // Exactly one subfolder is expected on the disk. The result is that folder joined with the
        // installation folder's own name, for example disk/stamp/<root name>. With zero or several
        // subfolders the result is empty, and the callers' ASSERT_FALSE catches that.
        const QStringList made = QDir(disk.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return made.size() == 1 ? QDir(disk.path()).filePath(made.first() + '/' + QFileInfo(root()).fileName())
                                : QString();
    }

    static QByteArray content(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened gives an empty array, so a missing copy fails the EXPECT_EQ
        // instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // QTemporaryDir deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir disk;
};

TEST_F(UsbActionsTest, ExportCopiesTheInstallationThenEmptiesTheRawFrames)
{
    writeFile("originalimage/cammer11/1.bmp", "frame 11");
    writeFile("originalimage/cammer22/sub/2.bmp", "frame 22");
    // With host.cameras = 2 this frame lies outside the cameras in use, so it must be neither
    // emptied nor lost.
    writeFile("originalimage/cammer31/3.bmp", "camera 3 is not in use");
    EXPECT_TRUE(UsbActions::exportData(nullptr));

    const QString copy = exportedFolder();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(content(copy + "/originalimage/cammer11/1.bmp"), QByteArray("frame 11"));
    EXPECT_EQ(content(copy + "/originalimage/cammer22/sub/2.bmp"), QByteArray("frame 22"));
    EXPECT_TRUE(QFileInfo(copy + "/PARAM.db").isFile());
    // After a successful copy the raw frames are deleted, but their folders remain.
    EXPECT_TRUE(QDir(path("originalimage/cammer11")).isEmpty()) << "emptied";
    EXPECT_TRUE(QDir(path("originalimage/cammer22")).isEmpty());
    EXPECT_TRUE(QDir(path("originalimage/cammer11")).exists()) << "the folders stay";
    EXPECT_EQ(readFile("originalimage/cammer31/3.bmp"), QStringLiteral("camera 3 is not in use"));
    // Exactly two host commands, in this order: sync first, then unmount the disk, so the copy is
    // flushed before the disk is released.
    EXPECT_EQ(hostCommands(), (QStringList{QStringLiteral("sync"), QStringLiteral("umount ") + disk.path()}));
    // Only the start of the notice is checked here; the following test checks the folder named
    // after it.
    EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("tipbox: ") + textRow(147)));
}

TEST_F(UsbActionsTest, FilesRemovedWhileTheExportRunsAreSkippedAndNamed)
{
    writeFile("alarmimage/camera1/detect2/NG/2025-12-12_10.00.00.jpg", "old NG image");
    writeFile("alarmimage/camera1/detect2/NG/2025-12-12_11.00.00.jpg", "new NG image");
    writeFile("originalimage/cammer11/1.bmp", "frame 11");
    // The alarm-image writer prunes the oldest image while the copy runs.
    removeWhileCopying("alarmimage/camera1/detect2/NG/2025-12-12_10.00.00.jpg");
    // The transfer is called directly with a fixed folder stamp. The camera and position counts
    // match the fixture's host.
    const UsbTransfer::ExportResult result =
        UsbTransfer::exportInstallation(root(), disk.path(), QStringLiteral("stamp"), 2, 2);
    EXPECT_TRUE(result.ok) << result.failure.toStdString();
    // `vanished` holds paths relative to the installation. A vanished alarm image is only reported
    // and does not spoil `ok`.
    EXPECT_EQ(result.vanished, QStringList{"alarmimage/camera1/detect2/NG/2025-12-12_10.00.00.jpg"});
    EXPECT_EQ(content(result.target + "/alarmimage/camera1/detect2/NG/2025-12-12_11.00.00.jpg"), "new NG image");
    EXPECT_EQ(content(result.target + "/originalimage/cammer11/1.bmp"), "frame 11");
    EXPECT_TRUE(QDir(path("originalimage/cammer11")).isEmpty()) << "the raw frames were copied, so they go";
}

// A vanished raw frame is treated differently: the export fails, and then no raw frame is deleted,
// not even 2.bmp, which was copied.
TEST_F(UsbActionsTest, ARawFrameRemovedWhileTheExportRunsFailsItAndTheOthersStay)
{
    writeFile("originalimage/cammer11/1.bmp", "frame 1");
    writeFile("originalimage/cammer11/2.bmp", "frame 2");
    removeWhileCopying("originalimage/cammer11/1.bmp");
    const UsbTransfer::ExportResult result =
        UsbTransfer::exportInstallation(root(), disk.path(), QStringLiteral("stamp"), 2, 2);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(readFile("originalimage/cammer11/2.bmp"), QStringLiteral("frame 2")) << "nothing deleted";
}

TEST_F(UsbActionsTest, TheExportEndsSayingWhereTheCopyIsOnTheDisk)
{
    writeFile("alarmimage/camera1/detect1/NG/a.jpg", "NG image");
    EXPECT_TRUE(UsbActions::exportData(nullptr));
    // The folder is given relative to the disk, as <stamp folder>/<root name>, matching the text
    // that ends the notice.
    const QString made = QDir(disk.path()).relativeFilePath(exportedFolder());
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(prompts.last(), QStringLiteral("tipbox: ") + textRow(147) + QStringLiteral("\n数据在U盘的文件夹：") + made);
}

TEST_F(UsbActionsTest, AFailedExportKeepsTheRawFramesAndSaysSo)
{
    writeFile("originalimage/cammer11/1.bmp", "frame 11");
    // A file where the disk's folder should be: nothing can be written.
    maintenance.mountPoint = path("not-a-disk");
    writeFile("not-a-disk", "x");
    EXPECT_FALSE(UsbActions::exportData(nullptr));
    EXPECT_EQ(readFile("originalimage/cammer11/1.bmp"), QStringLiteral("frame 11"));
    EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("Warnbox: ")));
    // filter() keeps the prompts that contain the success text; there must be none.
    EXPECT_TRUE(prompts.filter(textRow(147)).isEmpty());
}

TEST_F(UsbActionsTest, WithoutADiskTheOperatorIsAskedUntilHeGivesUp)
{
    maintenance.mountPoint.clear();
    // The answers are keyed by prompt text. Cancelling the textRow(320) prompt ends each action
    // after a single ask, which gives two prompts in all and no sync or unmount.
    answers[textRow(320)] = ModalHook::kAnswerCancel;
    EXPECT_FALSE(UsbActions::exportData(nullptr));
    EXPECT_FALSE(UsbActions::updateFromUsb(nullptr));
    EXPECT_EQ(prompts.filter(textRow(320)).size(), 2);
    EXPECT_TRUE(hostCommands().isEmpty());
}

TEST_F(UsbActionsTest, TheChosenPackageArrivesUnderTheInstallersName)
{
    struct Case {
        QString file;
        QString target;
    };
    // Only the package ending of the chosen name survives. For example, "package.rar.tar.xz" lands
    // as newupdate.tar.xz, and the blank and semicolon in "a b;c.tar.gz" do not reach the target.
    const Case cases[] = {
        {QStringLiteral("package.tar.gz"), QStringLiteral("newupdate.tar.gz")},
        {QStringLiteral("package.rar.tar.xz"), QStringLiteral("newupdate.tar.xz")},
        {QStringLiteral("a b;c.tar.gz"), QStringLiteral("newupdate.tar.gz")},
        {QStringLiteral("app.rar"), QStringLiteral("newupdate.rar")},
    };
    for (const Case &c : cases) {
        const QString chosen = QDir(disk.path()).filePath(c.file);
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("package " + c.file.toUtf8());
        f.close();
        // The chooser hook replaces the file dialog and returns the prepared path.
        UsbActions::setFileChooserForTesting([chosen](QWidget *, const QString &) { return chosen; });
        EXPECT_TRUE(UsbActions::updateFromUsb(nullptr)) << c.file.toStdString();
        EXPECT_EQ(readFile(c.target), QStringLiteral("package ") + c.file) << c.file.toStdString();
    }
    // The last case is app.rar, so the final notice names newupdate.rar in the current folder.
    EXPECT_EQ(prompts.last(), QStringLiteral("tipbox: 更新包已复制为 %1，重启后自动更新").arg(QDir::current().filePath("newupdate.rar")))
        << "the end says where the package waits";
    // One "prepare" command per case, four in all, and no "flush".
    EXPECT_EQ(host.starting(QStringLiteral("prepare")).size(), 4);
    EXPECT_TRUE(host.starting(QStringLiteral("flush")).isEmpty()) << "the monitor runs on with its databases";
    EXPECT_TRUE(hostCommands().isEmpty()) << "no shell, no cp";
}

TEST_F(UsbActionsTest, ACancelledDialogOrAnUnknownFileLeavesTheSystemReady)
{
    // The first choice is an empty path, which is what a cancelled dialog gives; the second is a
    // .zip, which is not a package ending.
    for (const QString &chosen : {QString(), QDir(disk.path()).filePath(QStringLiteral("notes.zip"))}) {
        UsbActions::setFileChooserForTesting([chosen](QWidget *, const QString &) { return chosen; });
        EXPECT_FALSE(UsbActions::updateFromUsb(nullptr));
    }
    EXPECT_TRUE(host.starting(QStringLiteral("prepare")).isEmpty());
    EXPECT_TRUE(QDir(root()).entryList({QStringLiteral("newupdate*")}).isEmpty());
}

TEST_F(UsbActionsTest, TheFactoryResetReplacesAWaitingPackageAndSaysSo)
{
    // The first reset finds no waiting package, so only the confirmation question is shown.
    writeFile(UsbTransfer::kFactoryPackage, "factory");
    EXPECT_TRUE(UsbActions::factoryReset(nullptr));
    EXPECT_EQ(readFile("newupdate.tar.gz"), QStringLiteral("factory"));
    EXPECT_EQ(prompts.size(), 1) << "placed: only the question";

    writeFile("newupdate.tar.gz", "an update waiting");
    EXPECT_TRUE(UsbActions::factoryReset(nullptr));
    EXPECT_EQ(readFile("newupdate.tar.gz"), QStringLiteral("factory"));
    // Prompts add up across both resets: 1 from the first, plus the question and the replacement
    // notice from the second, gives 3.
    EXPECT_EQ(prompts.size(), 3) << "replaced: the question and the notice";
}

TEST_F(UsbActionsTest, AFactoryResetWorksOnAFolderMadeByTheSetupTool)
{
    // The package built from a real work folder must be a gzip tar that `tar -tzf` can list.
    prepareWorkFolder();
    EXPECT_TRUE(UsbActions::factoryReset(nullptr));
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), path("newupdate.tar.gz")});
    ASSERT_TRUE(tar.waitForFinished(30000));
    EXPECT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().constData();
    QStringList members = QString::fromUtf8(tar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted, because the order of members in the archive is not fixed.
    members.sort();
    EXPECT_EQ(members, (QStringList{"PARAM.db", "SN.db"})) << "the default group's databases";
}

TEST_F(UsbActionsTest, AFactoryResetWithoutItsPackageIsReported)
{
    // The factory package is removed, so the reset fails with a warning and places nothing.
    QFile::remove(path(UsbTransfer::kFactoryPackage));
    EXPECT_FALSE(UsbActions::factoryReset(nullptr));
    EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("Warnbox: ")));
    EXPECT_FALSE(QFileInfo::exists(path("newupdate.tar.gz")));
}

}  // namespace

namespace {

TEST(MaintenancePathsTest, TheInstallationIsTheWorkingFolderUnlessNamed)
{
    // The environment variable is cleared first, so the default path is tested without any value
    // left from earlier tests.
    qunsetenv(kInstallDirVariable);
    EXPECT_EQ(MaintenancePaths().installDir(), QDir::currentPath());
    qputenv(kInstallDirVariable, "/opt/monitor/bin-KZR");
    EXPECT_EQ(MaintenancePaths().installDir(), QStringLiteral("/opt/monitor/bin-KZR"));
    // backupDir is the parent of the installation folder.
    EXPECT_EQ(MaintenancePaths().backupDir(), QStringLiteral("/opt/monitor"));
    // A path given to the constructor overrides the variable, and its trailing slash is dropped.
    EXPECT_EQ(MaintenancePaths{QStringLiteral("/srv/x/")}.installDir(), QStringLiteral("/srv/x")) << "a setting wins";
    // Nothing restores the variable automatically, so it is cleared again here.
    qunsetenv(kInstallDirVariable);
}

}  // namespace
