// The version library against an update server on loopback: reading the
// directory pages, the package buttons and their pages, and the download
// with its backup archive.
#include "maintenancefixture.h"

#include "settings/maintenancepaths.h"
#include "base/jobprogress.h"
#include "settings/packagedownload.h"
#include "widgets/dialogs/progressbox.h"
#include "settings/updateindex.h"
#include "settings/updatelibrary.h"
#include "updateserver.h"
#include "settings/versiondownloaddialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

namespace {

// The warning text these tests expect whenever the library cannot be read from the server.
const QString kNetworkDown = QStringLiteral("网络异常无法访问");

// packageNames(3) gives R83_0.0.tar.gz, R83_0.1.tar.gz and R83_0.2.tar.gz, in listing order.
QStringList packageNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("R83_0.%1.tar.gz").arg(i);
    return names;
}

// A file is kept only if its name starts with R83, in either case, and it has a package ending.
// "other_2.0.tar.gz" fails the prefix and "R83_notes.txt" fails the ending. The "../" link counts
// as neither a package nor a folder.
TEST(UpdateIndexTest, PackagesOfTheVersionLineAreCutFromTheirColumns)
{
    const QByteArray page = UpdateServer::listing(
        "/monitor/A/R83/", {"R83_1.0.tar.gz", "r83-beta.rar", "other_2.0.tar.gz", "R83_notes.txt", "R83_x.tar"});
    const auto parsed = UpdateIndex::parsePage(QString::fromUtf8(page));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->packages, (QStringList{"R83_1.0.tar.gz", "r83-beta.rar", "R83_x.tar"}));
    EXPECT_TRUE(parsed->folders.isEmpty());
}

// The trailing slash is dropped from each folder name, and the order of the listing is kept.
TEST(UpdateIndexTest, FoldersAreNamesFollowedByASlashAndABlank)
{
    const QByteArray page = UpdateServer::listing("/monitor/", {"ProductA/", "OldV2/", "R83/"});
    const auto parsed = UpdateIndex::parsePage(QString::fromUtf8(page));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->folders, (QStringList{"ProductA", "OldV2", "R83"}));
}

TEST(UpdateIndexTest, APageThatIsNoXmlIsSkipped)
{
    // Markup that is not well formed gives an empty result instead of a partial list.
    EXPECT_FALSE(UpdateIndex::parsePage(QStringLiteral("<html><body><pre>R83_1.tar.gz</body>")));
}

TEST(UpdateIndexTest, TheSuffixStartsAtTheFirstPackageEnding)
{
    // The suffix runs from the first package ending to the end of the name; a name with no ending
    // gives an empty suffix.
    const QPair<QString, QString> cases[] = {
        {"R83_1.0.tar.gz", ".tar.gz"}, {"r83-beta.rar", ".rar"}, {"R83x.tar.xz", ".tar.xz"}, {"R83", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(UpdateIndex::packageSuffix(c.first), c.second) << c.first.toStdString();
}

// Fixture tree: /monitor/ lists ProductA, ProductB and OldV2. ProductA/R83 holds ten packages and
// ProductB/R83 holds one. OldV2 has no page, so the server answers 404 for it.
class VersionDownloadTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        ASSERT_TRUE(server.start());
        server.put("/monitor/", UpdateServer::listing("/monitor/", {"ProductA/", "ProductB/", "OldV2/"}));
        server.put("/monitor/ProductA/", UpdateServer::listing("/monitor/ProductA/", {"R83/"}));
        server.put("/monitor/ProductA/R83/", UpdateServer::listing("/monitor/ProductA/R83/", packageNames(10)));
        server.put("/monitor/ProductB/", UpdateServer::listing("/monitor/ProductB/", {"R83/"}));
        server.put("/monitor/ProductB/R83/", UpdateServer::listing("/monitor/ProductB/R83/", {"R83_1.0.tar.gz"}));
        package = QByteArray(2 * 1024 * 1024, Qt::Uninitialized);
        for (char &byte : package)
            byte = char(QRandomGenerator::global()->generate());
        server.put("/monitor/ProductB/R83/R83_1.0.tar.gz", package);

        // The installation in a folder of its own, so its backups land in
        // the working folder beside it.
        writeFile("install/PARAM.db", "params");
        // Beside the installation there is an older waiting package, a backup that matches the
        // dated naming, and install-notes.tar.gz, which does not.
        writeFile("install/newupdate.rar", "an older package");
        writeFile("install-2020-01-01-00:00:00.tar.gz", "an older backup");
        writeFile("install-notes.tar.gz", "not a backup of ours");
        setMaintenancePaths(MaintenancePaths{path("install")});
        // The library finds the server through this variable; TearDown clears it.
        qputenv(kUpdateUrlVariable, server.rootUrl().toUtf8());
    }

    void TearDown() override
    {
        qunsetenv(kUpdateUrlVariable);
        setMaintenancePaths({});
        MaintenanceTest::TearDown();
    }

    QStringList backups() const
    {
        // Every file in the working folder matching install-*.tar.gz, sorted by name, including
        // install-notes.tar.gz.
        return QDir(root()).entryList({QStringLiteral("install-*.tar.gz")}, QDir::Files, QDir::Name);
    }
    QStringList packages() const
    {
        // Hidden ".newupdate*" names are listed too, so a leftover partial download under a dot
        // name would show up.
        return QDir(path("install")).entryList({QStringLiteral("newupdate*"), QStringLiteral(".newupdate*")},
                                               QDir::Files | QDir::Hidden);
    }

    UpdateServer server;
    QByteArray package;
};

TEST_F(VersionDownloadTest, TheLibraryReadsOneColumnPerProduct)
{
    UpdateLibrary library(server.rootUrl());
    library.read();
    EXPECT_TRUE(library.networkOk());
    // OldV2 gets no column, because its page cannot be read.
    ASSERT_EQ(library.columns().size(), 2) << "OldV2 is not a product";
    EXPECT_EQ(library.columns().at(0).product, QStringLiteral("ProductA"));
    EXPECT_EQ(library.columns().at(0).names, packageNames(10));
    EXPECT_EQ(library.columns().at(1).names, QStringList{"R83_1.0.tar.gz"});
    // The URL is built from the column the name was found in.
    EXPECT_EQ(library.urlOf(QStringLiteral("R83_0.5.tar.gz")), server.rootUrl() + "ProductA/R83/R83_0.5.tar.gz");
}

TEST_F(VersionDownloadTest, FoldersLeadingIntoEachOtherAreNotFollowedPastThreeLevels)
{
    // Here R83 holds only another R83 folder, and its packages are not collected. Both product
    // columns still exist.
    server.put("/monitor/ProductA/R83/", UpdateServer::listing("/monitor/ProductA/R83/", {"R83/"}));
    server.put("/monitor/ProductA/R83/R83/", UpdateServer::listing("/monitor/ProductA/R83/R83/", packageNames(1)));
    UpdateLibrary library(server.rootUrl());
    library.read();
    ASSERT_EQ(library.columns().size(), 2);
    EXPECT_TRUE(library.columns().at(0).names.isEmpty());
}

TEST_F(VersionDownloadTest, SevenButtonsToAPage)
{
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library);
    // Seven buttons to a page: ten names split as 7 and 3. Each column pages on its own, so paging
    // column 0 leaves column 1 on page 0.
    EXPECT_EQ(dialog.shownPackages(0), packageNames(7));
    EXPECT_EQ(dialog.shownPackages(1), QStringList{"R83_1.0.tar.gz"});
    QTest::mouseClick(dialog.nextButton(0), Qt::LeftButton);
    EXPECT_EQ(dialog.shownPackages(0), packageNames(10).mid(7));
    QTest::mouseClick(dialog.nextButton(0), Qt::LeftButton);
    EXPECT_EQ(dialog.shownPackages(0), packageNames(10).mid(7)) << "no page beyond the last";
    QTest::mouseClick(dialog.previousButton(0), Qt::LeftButton);
    EXPECT_EQ(dialog.shownPackages(0), packageNames(7));
    EXPECT_EQ(dialog.currentPage(1), 0);
}

TEST_F(VersionDownloadTest, ThePackageArrivesWholeAndOneBackupRemains)
{
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library);

    // Half the package arrives, then the server waits. The interface goes
    // on serving its events meanwhile (the mould cycle's timers among
    // them): the progress box shows half done, and only then does the
    // rest come.
    server.hold("/monitor/ProductB/R83/R83_1.0.tar.gz");
    bool halfShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const ProgressBox *box : dialog.findChildren<ProgressBox *>()) {
            if (box->isVisible() && box->bar() && box->bar()->value() == JobProgress::kWhole / 2) {
                halfShown = true;
                watch.stop();
                server.release();
            }
        }
    });
    watch.start(ProgressBox::kRefreshMs);
    QTest::mouseClick(dialog.packageButton(QStringLiteral("R83_1.0.tar.gz")), Qt::LeftButton);
    // The click returns only after the download has ended, which is why the flag can be checked
    // here.
    EXPECT_TRUE(halfShown);

    EXPECT_EQ(prompts, (QStringList{"tipbox: 是否开始下载该版本?",
                                    "tipbox: 下载成功\n重启后自动更新\n已保存为 " + path("install/newupdate.tar.gz")}));
    QFile placed(path("install/newupdate.tar.gz"));
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(placed.readAll() == package) << "byte-identical";
    // The older newupdate.rar is gone, and nothing partial remains.
    EXPECT_EQ(packages(), QStringList{"newupdate.tar.gz"}) << "older packages removed, nothing partial left";
    const QStringList made = backups();
    // Two backups are expected: the new dated one and install-notes.tar.gz. The 2020 backup was
    // removed. The new one sorts first, because its "2" comes before the "n" of "notes".
    ASSERT_EQ(made.size(), 2) << made.join(' ').toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("install-notes.tar.gz"))) << "only our own backups are removed";
    EXPECT_TRUE(QFileInfo(path(made.first())).size() > 0);
    EXPECT_TRUE(dialog.exitButton()->isEnabled());
}

TEST_F(VersionDownloadTest, APackageComesFromTheColumnItIsListedIn)
{
    // Both products list a package of the same name; only ProductB serves it.
    server.put("/monitor/ProductA/R83/", UpdateServer::listing("/monitor/ProductA/R83/", {"R83_1.0.tar.gz"}));
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library);
    QTest::mouseClick(dialog.packageButton(QStringLiteral("R83_1.0.tar.gz"), 1), Qt::LeftButton);
    EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("tipbox: 下载成功\n重启后自动更新\n")));
}

TEST_F(VersionDownloadTest, ACutDownloadLeavesNoPartialPackageAndTheOldBackup)
{
    // The server announces the full length, sends half and hangs up, so the download must fail and
    // leave the package and the backups as they were.
    server.cut("/monitor/ProductB/R83/R83_1.0.tar.gz");
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library);
    QTest::mouseClick(dialog.packageButton(QStringLiteral("R83_1.0.tar.gz")), Qt::LeftButton);
    EXPECT_EQ(prompts.last(), QStringLiteral("tipbox: 下载失败"));
    EXPECT_EQ(packages(), QStringList{"newupdate.rar"}) << "the older package waits on";
    EXPECT_EQ(backups(), (QStringList{"install-2020-01-01-00:00:00.tar.gz", "install-notes.tar.gz"}));
}

TEST_F(VersionDownloadTest, ADeclinedDownloadChangesNothing)
{
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library);
    // Declining the confirmation question must leave the files alone and the button enabled again.
    answer = ModalHook::kAnswerCancel;
    QTest::mouseClick(dialog.packageButton(QStringLiteral("R83_1.0.tar.gz")), Qt::LeftButton);
    EXPECT_EQ(packages(), QStringList{"newupdate.rar"});
    EXPECT_TRUE(dialog.packageButton(QStringLiteral("R83_1.0.tar.gz"))->isEnabled());
}

TEST_F(VersionDownloadTest, AStoppedServerOrNoAddressGivesTheNetworkWarning)
{
    // First the listener is closed; then no address is configured. Each case must give the same
    // network warning once.
    server.stop();
    VersionDownloadDialog::openLibrary(nullptr);
    qunsetenv(kUpdateUrlVariable);
    VersionDownloadDialog::openLibrary(nullptr);
    EXPECT_EQ(prompts, (QStringList{"Warnbox: " + kNetworkDown, "Warnbox: " + kNetworkDown}));
}

}  // namespace
