/*
 * Exercises the parameter store through the ParamStoreTest fixture. Each test shapes the working
 * folder's files (sysadd.txt, PARAM.db, SN.db, name.txt) or table rows, calls load() to fill a
 * SystemParam, and checks the record, manager->loaded()'s side results, operator notices, log
 * messages, and the rows and files left behind. Saves go through SystemParam::SaveToDb with the
 * manager's query and a language, so a save followed by a load shows what survives the round trip.
 * Damaged, missing and refused-write cases check that each failure is reported and leaves the
 * stored rows and files as they were.
 */
#include "messagecapture.h"
#include "base/operatornotices.h"
#include "paramfixture.h"
#include "params/paramlimits.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <ostream>
#include <random>

namespace {

TEST_F(ParamStoreTest, firstStartCreatesTheGroupIndexFile)
{
    // With the group index file gone, load falls back to group 0 and writes that value back as the
    // file's whole content, with no newline.
    QFile::remove(path("sysadd.txt"));
    EXPECT_EQ(load().paramGroup, 0);
    EXPECT_EQ(readFile("sysadd.txt"), "0");
}

TEST_F(ParamStoreTest, groupIndexIsReadAndWritten)
{
    // The trailing newline is accepted on read, and SaveGroupIndex writes the value followed by a
    // newline, unlike the bare "0" a first start writes.
    writeFile("sysadd.txt", "3\n");
    SystemParam &p = load();
    EXPECT_EQ(p.paramGroup, 3);
    p.paramGroup = 12;
    ASSERT_TRUE(SystemParam::SaveGroupIndex(&p));
    EXPECT_EQ(readFile("sysadd.txt"), "12\n");
}

TEST_F(ParamStoreTest, aMissingRowLeavesItsFieldsAtTheirDefaultsAndIsNotWritten)
{
    // Deleting two rows shows that defaults fill their fields and that load itself only reads,
    // leaving the rows absent until an operator save.
    deleteRow("system9");
    deleteRow("trigInDelay");
    SystemParam &p = load();
    EXPECT_FALSE(row("system9").isValid()) << "nothing is written before the operator saves";
    EXPECT_FALSE(row("trigInDelay").isValid());
    // detectInputs stands for the fields of the deleted rows, all of which stay at the default
    // zero.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.detectInputs[i], 0);
    // The expected order, trigInDelay before system9, is the reverse of the deletions, so this
    // checks the order the load reports rather than the order the test deleted them.
    EXPECT_EQ(manager->loaded().params.missingRows, (QStringList{"trigInDelay", "system9"}));
}

// Missing rows were filled in with defaults behind the operator's back. They
// are told once (which rows), the file is left as it is, and every start runs
// on the same values (the interlock idle levels included) until the operator
// saves the settings, which writes them.
TEST_F(ParamStoreTest, missingRowsAreToldAndWrittenOnlyByTheNextSave)
{
    // serialNB5 belongs to the serial store and so appears under serials.missingRows, while the
    // other five are parameter rows.
    for (const char *name : {"system7", "system8", "system12", "mirror", "enable", "serialNB5"})
        deleteRow(name);
    // Counted before the load so the test can prove the load inserted nothing.
    const int rowsBefore = exec("select count(*) from sysparam").toInt();
    // Drains notices left from set-up so the single notice checked below comes from this load.
    OperatorNotices::instance().take();
    const SystemParam first = load();
    EXPECT_EQ(exec("select count(*) from sysparam").toInt(), rowsBefore);
    // All missing parameter rows are reported in one notice that names the file and each row, not
    // in one notice per row.
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains("PARAM.db"));
    for (const char *name : {"system7", "system8", "system12", "mirror"})
        EXPECT_TRUE(notices.first().contains(name)) << name;
    EXPECT_EQ(manager->loaded().serials.missingRows, QStringList{"serialNB5"});

    // A second load of the unchanged file must give the same record; the per-output loop names any
    // output whose idle level differs before memcmp compares the whole struct.
    const SystemParam &second = load();
    for (int i = 0; i < kMachineOutputs; ++i)
        EXPECT_EQ(second.outputInitState[i], first.outputInitState[i]) << "output " << i + 1;
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);

    // Saving a copy writes the defaults into the missing rows, which then read back as
    // space-separated values.
    SystemParam saved = second;
    ASSERT_TRUE(SystemParam::SaveToDb(&saved, manager->paramQuery(), 0));
    EXPECT_EQ(row("system7").toString(), "0 0 0 0 1 1 1 0 1 0 0 0 0 0 1 0 0 0 0 0");
    EXPECT_EQ(row("enable").toString(), "1 1 1 1 1 1 1 1");
    // Drained again so the reload starts clean; after the save no parameter row is reported
    // missing.
    OperatorNotices::instance().take();
    load();
    EXPECT_TRUE(manager->loaded().params.missingRows.isEmpty());
}

// The factory defaults live in one place: the set-up writes them, and a
// new machine's first start runs on exactly them without adding a row.
TEST_F(ParamStoreTest, aNewMachineStartsOnTheFactoryRecord)
{
    // The fixture's set-up wrote the factory record, so a first load must add no rows and change
    // nothing beyond what the load checks and run fields derive.
    const int rowsBefore = exec("select count(*) from sysparam").toInt();
    const SystemParam &loaded = load();

    // The expected record is built the way the load builds it (factory values, then the load
    // checks, which also yield the language, then the run fields), so memcmp can compare whole
    // structs.
    SystemParam factory = makeFactorySystemParam();
    int language = 0;
    applyLoadChecks(&factory, &language);
    applyRunFields(&factory);
    EXPECT_EQ(std::memcmp(&loaded, &factory, sizeof factory), 0);
    EXPECT_EQ(manager->loaded().params.language, language);
    EXPECT_EQ(exec("select count(*) from sysparam").toInt(), rowsBefore);
}

// One way of damaging PARAM.db: name becomes the test-name suffix, and damage rewrites the file at
// the given path in place.
struct DamagedFileCase {
    const char *name;
    std::function<void(const QString &file)> damage;
};

// gtest calls PrintTo to show a parameter; printing only the name keeps the std::function out of
// failure output.
void PrintTo(const DamagedFileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each instantiation runs the test below with one DamagedFileCase.
class DamagedParamFile : public ParamStoreTest, public ::testing::WithParamInterface<DamagedFileCase>
{
};

// A PARAM.db that cannot be read is reported as such; the record keeps its
// checked defaults and not one row is written into the file.
TEST_P(DamagedParamFile, isReportedAndNeverWritten)
{
    // The damaged bytes are kept so the end of the test can prove that neither the load nor the
    // refused save changed the file.
    GetParam().damage(path("PARAM.db"));
    QFile damaged(path("PARAM.db"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = damaged.readAll();
    damaged.close();

    MessageCapture messages;
    const SystemParam &p = load();
    // readable being false, with the "cannot be read" message and no "count mismatch" message,
    // shows the file was classed as unreadable rather than as short of rows.
    EXPECT_FALSE(manager->loaded().params.readable);
    EXPECT_TRUE(messages.contains("PARAM.db cannot be read"));
    EXPECT_FALSE(messages.contains("Parameter count mismatch"));
    // templateCount 10 and outputInitState[0] 1 are the checked defaults the record keeps when
    // nothing could be read.
    EXPECT_EQ(p.templateCount, 10);
    EXPECT_EQ(p.outputInitState[0], 1);

    SystemParam changed = p;
    changed.templateCount = 20;
    // A save into an unreadable file must fail instead of creating rows in it.
    EXPECT_FALSE(SystemParam::SaveToDb(&changed, manager->paramQuery(), 0));
    // The manager is destroyed before the reread, so the comparison also covers anything it does
    // to the file on the way out.
    manager.reset();
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedParamFile,
    ::testing::Values(
        DamagedFileCase{"emptyFile", [](const QString &file) { QFile(file).resize(0); }},
        DamagedFileCase{"cutShort",
                        [](const QString &file) {
                            // Past the header page, into the table's pages.
                            QFile f(file);
                            // Keeps the first 1124 bytes, the 1024-byte header page plus 100;
                            // std::min keeps resize from growing a file already shorter than that.
                            f.resize(std::min<qint64>(f.size(), 1024 + 100));
                        }},
        DamagedFileCase{"notADatabase",
                        [](const QString &file) {
                            // Overwritten with 4096 'x' bytes, so the file has no database header
                            // at all.
                            QFile f(file);
                            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                            f.write(QByteArray(4096, 'x'));
                        }},
        DamagedFileCase{"tableMissing",
                        [](const QString &file) {
                            {
                                // A separately named connection does the damage so the fixture's
                                // own connection is untouched; the inner block ends db and the
                                // query before removeDatabase runs.
                                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
                                db.setDatabaseName(file);
                                ASSERT_TRUE(db.open());
                                // Leaves a well-formed database file with the sysparam table gone.
                                QSqlQuery(db).exec("drop table sysparam");
                            }
                            QSqlDatabase::removeDatabase("damage");
                        }}),
    [](const ::testing::TestParamInfo<DamagedFileCase> &info) { return std::string(info.param.name); });

TEST_F(ParamStoreTest, serialNumbersNeedNineTo99Characters)
{
    // Eight characters is one short of the minimum, so this serial loads as empty.
    setRow("serialNB3", "12345678");
    setRow("serialNB4", "123456789");
    // One hundred characters is one past the maximum, so this serial also loads as empty.
    setRow("serialNB6", QString(100, 'a'));
    // Deleted serial rows load as "0", and the load does not write them.
    deleteRow("serialNB5");
    deleteRow("serialNB7");
    const SystemParam &p = load();
    EXPECT_EQ(p.cameraCount, 1);
    EXPECT_STREQ(manager->loaded().serials.serials.text[3], "");
    EXPECT_STREQ(manager->loaded().serials.serials.text[4], "123456789");
    EXPECT_STREQ(manager->loaded().serials.serials.text[6], "");
    EXPECT_STREQ(manager->loaded().serials.serials.text[5], "0");
    EXPECT_STREQ(manager->loaded().serials.serials.text[7], "0");
    EXPECT_FALSE(row("serialNB5").isValid()) << "written by the next camera-order save";
    EXPECT_FALSE(row("serialNB7").isValid());
}

// The numFailDetect and system2 rows are set so the load reports language 1 and picks mold labels
// for the inputs and outputs, as checked below.
TEST_F(ParamStoreTest, labelsFollowMachineTypeAndLanguage)
{
    // TextTable is indexed by text number times four plus a language column; only column 1 is
    // filled, matching the language the load reports.
    TextTable[376 * 4 + 1] = "Left mold";
    TextTable[377 * 4 + 1] = "Right mold";
    TextTable[378 * 4 + 1] = "Transfer mold";
    TextTable[301 * 4 + 1] = "Open";
    setRow("numFailDetect", "1 0 0 0 0 0 0 0");
    setRow("system2", "0 10 3 0 0 0 0 0 0 0 0 0 1 0 8000 600 12 60");
    load();
    const LoadedParams &loaded = manager->loaded();
    EXPECT_EQ(loaded.params.language, 1);
    EXPECT_EQ(loaded.labels.inputs[0], "Open");
    EXPECT_EQ(loaded.labels.inputs[2], "Left mold");
    EXPECT_EQ(loaded.labels.inputs[3], "Right mold");
    EXPECT_EQ(loaded.labels.outputs[1], "Transfer mold");
    // Input 6 gets no label under this configuration.
    EXPECT_TRUE(loaded.labels.inputs[5].isEmpty());
}

TEST_F(ParamStoreTest, nameFileReplacesTheLabels)
{
    // Column 0 of text 301 is filled so that a label taken from the table would be non-empty if
    // name.txt were ignored.
    TextTable[301 * 4] = "开模终";
    // Two lines give the first two custom labels; the third stays empty and every standard input
    // label is cleared.
    writeFile("name.txt", "门\n顶针\n");
    load();
    const IoLabels &labels = manager->loaded().labels;
    EXPECT_EQ(labels.custom[0], "门");
    EXPECT_EQ(labels.custom[1], "顶针");
    EXPECT_TRUE(labels.custom[2].isEmpty());
    for (const QString &label : labels.inputs)
        EXPECT_TRUE(label.isEmpty());
}

// Every stored field, filled with values that pass the load checks and lie
// within their settings pages' ranges.
void fillStoredFields(SystemParam &p, std::mt19937 &random)
{
    // Each call draws uniformly from lo to hi inclusive off the shared generator, so a fixed seed
    // gives the same record on every run.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < 8; ++i) {
        p.exposeTime[i] = pick(0, 10000);
        p.adjustPlus[i] = pick(0, 10000);
        p.sharp[i] = pick(0, 10000);
        p.contrast[i] = pick(0, 10000);
        p.gamma[i] = pick(0, 10000);
        p.mirrorH[i] = pick(0, 1);
        p.mirrorV[i] = pick(0, 1);
        p.distance[i] = pick(-50, 5000);
        p.temperatureType[i] = pick(0, 2);
        p.trigInDelay[i] = pick(0, 300);
        p.colorAsMono[i] = pick(0, 1);
        p.cameraEnable[i] = pick(0, 1);
        p.detectInputs[i] = pick(0, 1023);
        p.detectTrigger[i] = pick(0, 9);
        p.detectCutMode[i] = pick(0, 2);
        p.inputNameIndex[i] = pick(0, 20);
        p.outputNameIndex[i] = pick(0, 20);
        p.spareSystem11A[i] = pick(-9, 9);
        p.spareSystem11B[i] = pick(-9, 9);
    }
    for (int i = 0; i < 5; ++i)
        p.outputInitState[i] = pick(0, 1);
    for (int i = 0; i < 6; ++i)
        p.spareSystem12[i] = pick(-9, 9);
    // Pointers let one loop set every listed on/off field to 0 or 1.
    int32_t *flags[] = {&p.semiAutomatic, &p.cavitySameAsProduct, &p.noCloseWhenStopped, &p.cutEjectorOnClose,
                        &p.isPswUsed, &p.templateAutoUpdate, &p.productDetect, &p.productNoEjectorCtrl,
                        &p.productNgPulse, &p.closeCutAfterCavityOk, &p.ejectorCutAfterProductOk, &p.okNgPulse,
                        &p.cutEjectorOnProductAlarm, &p.cutCloseOnCavityAlarm, &p.separateDetectSignal,
                        &p.tempAlarmNoStop, &p.imageZoom, &p.pswSkipMould, &p.pswAddTemplate, &p.pswStopDetect,
                        &p.doorClearsAlarm, &p.spotAlgo, &p.ignoreAreaAlgo, &p.manualLocateArea,
                        &p.showAlgoDetail, &p.doorTriggersDetect, &p.resultStatistics, &p.templateIsNg,
                        &p.showRoiLive, &p.enableLog, &p.matchBrightness, &p.angleCorrection, &p.grayChannel,
                        &p.noLensOptimize, &p.showManualSnap, &p.tempChart, &p.showFactoryParams,
                        &p.autoExposure, &p.autoWDR, &p.blackSpotArea, &p.whiteSpotArea, &p.whiteSpotCount,
                        &p.tempAlarm, &p.similarity, &p.continuousCapture, &p.externalTrigger};
    for (int32_t *f : flags)
        *f = pick(0, 1);
    p.defectAlgo = 1;
    p.motionCorrection = pick(-1, 0);
    p.templateCount = pick(1, 100);
    p.ngImageKeep = pick(0, 10000);
    p.okImageKeep = pick(0, 10000);
    p.screenOffTime = pick(30, 9999);
    p.captureSpeed = pick(0, 100);
    p.diffFactor = pick(0, 4);
    p.autoLogoutTime = pick(0, 10000);
    p.cavityRecheck = pick(0, 10000);
    p.ejectorPulse = pick(0, 10000);
    p.closePulse = pick(0, 10000);
    p.inputTimeout = pick(0, 100000);
    p.debounceTime = pick(0, 50);
    p.alarmDuration = pick(0, 50);
    p.filterSize = pick(1, 100);
    p.alarmArea = pick(1, 100000);
    p.spareInputUse = pick(0, 3);
    p.spareOutputUse = pick(0, 3);
    p.maxOffset = pick(1, 8000);
    p.spareSystem3 = pick(-9, 9);
    p.spareSystem6 = pick(-9, 9);
    p.spareSystem7 = pick(-9, 9);
    p.comPort = pick(0, 100);
    p.minSpot = pick(1, 100);
    // Kept equal because a save stores sysFunction as the machine type, as
    // machineTypeIsSavedFromTheSettingsChoice shows, so differing values would not round-trip.
    p.machineType = p.sysFunction = 0;
    p.moldSide = pick(0, 3);
    p.preCutClose = pick(0, 10000);
    p.rotationCorrection = pick(0, 180);
    p.spare = pick(0, 1000);
    p.detectRows = pick(2, 8);
    p.tempSaveInterval = pick(1, 120);
    p.firstDelay = pick(0, 100);
    p.secondDelay = pick(0, 100);
    // Single quotes in the password show that quoted text survives the save and the load
    // unchanged.
    std::strcpy(p.password, "it's 'quoted'");
    // Applied last, so every drawn value lies within its settings page's range before the save.
    holdToPageRanges(&p);
}

TEST_F(ParamStoreTest, saveThenLoadGivesBackEveryStoredField)
{
    // A fixed seed makes the drawn record the same on every run, so a failure can be reproduced.
    std::mt19937 random(20261212);
    SystemParam &saved = load();
    fillStoredFields(saved, random);
    // Saved with a non-default language so the load can be checked to return it.
    ASSERT_TRUE(SystemParam::SaveToDb(&saved, manager->paramQuery(), LangTraditionalChinese));
    // Copied by value because the next load may refill the record that saved refers to.
    const SystemParam expected = saved;

    const SystemParam &loaded = load();
    EXPECT_EQ(manager->loaded().params.language, LangTraditionalChinese);
    EXPECT_STREQ(loaded.password, "it's 'quoted'");
    // Compare everything but the derived fields and the group number.
    SystemParam a = expected;
    SystemParam b = loaded;
    for (SystemParam *r : {&a, &b}) {
        std::fill(std::begin(r->detectEnable), std::end(r->detectEnable), 0);
        std::fill(std::begin(r->trigInput), std::end(r->trigInput), 0);
        r->cameraCount = 0;
        r->paramGroup = 0;
        // Only five idle levels are stored; the rest are set by the load, and output 10 copies
        // output 5, as checked after the compare.
        for (int i = 5; i < kMachineOutputs; ++i)
            r->outputInitState[i] = 0;
    }
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(loaded.outputInitState[9], expected.outputInitState[4]);
    // The shared reserved field is written to all eight reserved positions.
    EXPECT_EQ(row("system7").toString().split(' ').at(1).toInt(), expected.spare);
    EXPECT_EQ(row("system9").toString().split(' ').at(8).toInt(), expected.spare);
    EXPECT_EQ(row("numFailDetect").toString().split(' ').at(4).toInt(), expected.spare);
}

TEST_F(ParamStoreTest, machineTypeIsSavedFromTheSettingsChoice)
{
    SystemParam &p = load();
    p.machineType = 0;
    // sysFunction is the value the settings choice sets; the save writes it as the first number of
    // numFailDetect even though machineType is 0.
    p.sysFunction = 2;
    ASSERT_TRUE(SystemParam::SaveToDb(&p, manager->paramQuery()));
    EXPECT_TRUE(row("numFailDetect").toString().startsWith("2 "));
}

// A row that went missing after the load is written by the next save rather
// than skipped while the save reports success.
TEST_F(ParamStoreTest, saveWritesARowThatWentMissing)
{
    SystemParam &p = load();
    // The row goes missing after the load, so the save cannot rely on the load's view and must
    // insert it.
    deleteRow("system4");
    p.filterSize = 9;
    ASSERT_TRUE(SystemParam::SaveToDb(&p, manager->paramQuery(), 0));
    // filterSize is stored as the second number of system4.
    EXPECT_EQ(row("system4").toString().split(' ').at(1), "9");
    EXPECT_EQ(load().filterSize, 9);
}

// A row that is missing and cannot be written either makes the save fail,
// and nothing of it lands.
TEST_F(ParamStoreTest, saveFailsWhenAMissingRowCannotBeWritten)
{
    SystemParam &p = load();
    deleteRow("system4");
    const QString before = row("system2").toString();
    // A trigger that aborts any insert of system4 leaves the missing row impossible to write.
    exec("create trigger refuse before insert on sysparam when new.name = 'system4' "
         "begin select raise(abort, 'refused'); end");
    p.filterSize = 9;
    p.templateCount = 55;
    MessageCapture messages;
    EXPECT_FALSE(SystemParam::SaveToDb(&p, manager->paramQuery(), 0));
    EXPECT_TRUE(messages.contains("system4"));
    EXPECT_FALSE(row("system4").isValid());
    // system2 staying as before shows that the other rows' changes did not land either.
    EXPECT_EQ(row("system2").toString(), before);
}

TEST_F(ParamStoreTest, failedSaveIsReportedAndLeavesTheStoredRowsAlone)
{
    SystemParam &p = load();
    const QString before = row("system2").toString();
    // A trigger that refuses one row's update makes the whole save fail.
    exec("create trigger refuse before update on sysparam when new.name = 'mirror' "
         "begin select raise(abort, 'refused'); end");
    p.templateCount = 55;
    MessageCapture messages;
    EXPECT_FALSE(SystemParam::SaveToDb(&p, manager->paramQuery()));
    // The failure is logged at critical level.
    EXPECT_FALSE(messages.ofType(QtCriticalMsg).isEmpty());
    EXPECT_EQ(row("system2").toString(), before);
}

TEST_F(ParamStoreTest, missingDatabaseIsRestoredFromTheDefaultGroup)
{
    // The working copy is changed so that the filterSize of 3 after the restore can only come from
    // the default group's copy.
    setRow("system4", "0 7 100");  // differs from the default group's copy
    QFile::remove(path("PARAM.db"));
    EXPECT_EQ(load().filterSize, 3);
    EXPECT_TRUE(QFileInfo::exists(path("PARAM.db")));
    const QString commands = readFile("host-commands.log");
    // The restore asks the host to sync and then reboot; with host commands off these land in
    // host-commands.log instead of running.
    EXPECT_TRUE(commands.contains(" sync\n"));
    EXPECT_TRUE(commands.contains(" reboot\n"));
    EXPECT_LT(commands.indexOf("sync"), commands.indexOf("reboot"));
}

TEST_F(ParamStoreTest, noEmptyDatabaseWhenTheDefaultIsMissingToo)
{
    QFile::remove(path("PARAM.db"));
    // With both copies gone there is nothing to restore from, so no file may appear and no reboot
    // may be asked for.
    QFile::remove(path("paraGroup/default/PARAM.db"));
    MessageCapture messages;
    const SystemParam &p = load();
    EXPECT_FALSE(QFileInfo::exists(path("PARAM.db")));
    EXPECT_TRUE(messages.contains("PARAM.db is missing"));
    EXPECT_FALSE(messages.ofType(QtCriticalMsg).isEmpty());
    // The record keeps its defaults, corrected by the load checks.
    EXPECT_EQ(p.templateCount, 10);
    EXPECT_EQ(p.cameraEnable[0], 1);
    EXPECT_FALSE(readFile("host-commands.log").contains("reboot"));
}

TEST_F(ParamStoreTest, missingSerialDatabaseIsRestoredToo)
{
    // SN.db is restored from the default group as well, and it also triggers a reboot request.
    QFile::remove(path("SN.db"));
    load();
    EXPECT_TRUE(QFileInfo::exists(path("SN.db")));
    EXPECT_TRUE(readFile("host-commands.log").contains(" reboot\n"));
}

}  // namespace
