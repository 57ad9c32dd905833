// The USB export, the USB update and the factory reset, with a temporary
// folder standing in for the USB disk and the host commands recorded.
#include "maintenancefixture.h"

#include "texttable.h"
#include "maintenancepaths.h"
#include "usbactions.h"
#include "usbtransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class UsbActionsTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        ASSERT_TRUE(disk.isValid());
        maintenance.mountPoint = disk.path();
        host.cameras = 2;
        DetectCount = 2;
    }

    void TearDown() override
    {
        UsbActions::setFileChooserForTesting({});
        MaintenanceTest::TearDown();
    }

    // The one dated folder the export made on the disk.
    QString exportedFolder() const
    {
        const QStringList made = QDir(disk.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return made.size() == 1 ? QDir(disk.path()).filePath(made.first() + '/' + QFileInfo(root()).fileName())
                                : QString();
    }

    static QByteArray content(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir disk;
};

TEST_F(UsbActionsTest, ExportCopiesTheInstallationThenEmptiesTheRawFrames)
{
    writeFile("originalimage/cammer11/1.bmp", "frame 11");
    writeFile("originalimage/cammer22/sub/2.bmp", "frame 22");
    writeFile("originalimage/cammer31/3.bmp", "camera 3 is not in use");
    EXPECT_TRUE(UsbActions::exportData(nullptr));

    const QString copy = exportedFolder();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(content(copy + "/originalimage/cammer11/1.bmp"), QByteArray("frame 11"));
    EXPECT_EQ(content(copy + "/originalimage/cammer22/sub/2.bmp"), QByteArray("frame 22"));
    EXPECT_TRUE(QFileInfo(copy + "/PARAM.db").isFile());
    EXPECT_TRUE(QDir(path("originalimage/cammer11")).isEmpty()) << "emptied";
    EXPECT_TRUE(QDir(path("originalimage/cammer22")).isEmpty());
    EXPECT_TRUE(QDir(path("originalimage/cammer11")).exists()) << "the folders stay";
    EXPECT_EQ(readFile("originalimage/cammer31/3.bmp"), QStringLiteral("camera 3 is not in use"));
    EXPECT_EQ(hostCommands(), (QStringList{QStringLiteral("sync"), QStringLiteral("umount ") + disk.path()}));
    EXPECT_EQ(prompts.last(), QStringLiteral("tipbox: ") + textRow(147));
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
    EXPECT_FALSE(prompts.contains(QStringLiteral("tipbox: ") + textRow(147)));
}

TEST_F(UsbActionsTest, WithoutADiskTheOperatorIsAskedUntilHeGivesUp)
{
    maintenance.mountPoint.clear();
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
        UsbActions::setFileChooserForTesting([chosen](QWidget *, const QString &) { return chosen; });
        EXPECT_TRUE(UsbActions::updateFromUsb(nullptr)) << c.file.toStdString();
        EXPECT_EQ(readFile(c.target), QStringLiteral("package ") + c.file) << c.file.toStdString();
    }
    EXPECT_EQ(host.starting(QStringLiteral("prepare")).size(), 4);
    EXPECT_TRUE(host.starting(QStringLiteral("flush")).isEmpty()) << "the monitor runs on with its databases";
    EXPECT_TRUE(hostCommands().isEmpty()) << "no shell, no cp";
}

TEST_F(UsbActionsTest, ACancelledDialogOrAnUnknownFileLeavesTheSystemReady)
{
    for (const QString &chosen : {QString(), QDir(disk.path()).filePath(QStringLiteral("notes.zip"))}) {
        UsbActions::setFileChooserForTesting([chosen](QWidget *, const QString &) { return chosen; });
        EXPECT_FALSE(UsbActions::updateFromUsb(nullptr));
    }
    EXPECT_TRUE(host.starting(QStringLiteral("prepare")).isEmpty());
    EXPECT_TRUE(QDir(root()).entryList({QStringLiteral("newupdate*")}).isEmpty());
}

TEST_F(UsbActionsTest, TheFactoryResetReplacesAWaitingPackageAndSaysSo)
{
    writeFile(UsbTransfer::kFactoryPackage, "factory");
    EXPECT_TRUE(UsbActions::factoryReset(nullptr));
    EXPECT_EQ(readFile("newupdate.tar.gz"), QStringLiteral("factory"));
    EXPECT_EQ(prompts.size(), 1) << "placed: only the question";

    writeFile("newupdate.tar.gz", "an update waiting");
    EXPECT_TRUE(UsbActions::factoryReset(nullptr));
    EXPECT_EQ(readFile("newupdate.tar.gz"), QStringLiteral("factory"));
    EXPECT_EQ(prompts.size(), 3) << "replaced: the question and the notice";
}

TEST_F(UsbActionsTest, AFactoryResetWithoutItsPackageIsReported)
{
    QFile::remove(path(UsbTransfer::kFactoryPackage));
    EXPECT_FALSE(UsbActions::factoryReset(nullptr));
    EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("Warnbox: ")));
    EXPECT_FALSE(QFileInfo::exists(path("newupdate.tar.gz")));
}

}  // namespace

namespace {

TEST(MaintenancePathsTest, TheInstallationIsTheWorkingFolderUnlessNamed)
{
    qunsetenv(kInstallDirVariable);
    EXPECT_EQ(MaintenancePaths().installDir(), QDir::currentPath());
    qputenv(kInstallDirVariable, "/opt/monitor/bin-KZR");
    EXPECT_EQ(MaintenancePaths().installDir(), QStringLiteral("/opt/monitor/bin-KZR"));
    EXPECT_EQ(MaintenancePaths().backupDir(), QStringLiteral("/opt/monitor"));
    EXPECT_EQ(MaintenancePaths{QStringLiteral("/srv/x/")}.installDir(), QStringLiteral("/srv/x")) << "a setting wins";
    qunsetenv(kInstallDirVariable);
}

}  // namespace
