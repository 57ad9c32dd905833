/*
 * Tests for how CommunicateManager reads, repairs and saves the publishing config file. A readable
 * file is written back with every bean's defaults filled in and old root keys moved into sections.
 * A missing file stays missing. An unusable file, or a value of the wrong type, is kept as it is,
 * with an operator notice, and only the affected bean stays off. The tests also check identity
 * handling, replacing the file in one step, and which thread init and the shared manager run in.
 * The fixture pins the host identity sources, so every bean gets kIdentity.
 */
#include "publish/communicatemanager.h"
#include "base/globals.h"
#include "hostidentity.h"
#include "publish/iot2bean.h"
#include "messagecapture.h"
#include "base/operatornotices.h"
#include "publish/viewwatchbean.h"
#include "workdir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

namespace {

constexpr char kConfig[] = "pelmora/config.json";

// These sources give kIdentity, the same pair as the first case of the identity tests.
const HostIdentity::Sources kSources{QStringLiteral("BFEBFBFF000906EA"), QStringLiteral("PM1234567")};
constexpr char kIdentity[] = "BAD0B8E5B7D2BD49";

class ConfigFile : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        HostIdentity::setSourcesForTesting(kSources);
    }
    void TearDown() override
    {
        HostIdentity::setSourcesForTesting(std::nullopt);
        WorkDirTest::TearDown();
    }

    // init reads the config path given here and writes the program version into any file it saves.
    void init() { manager.init({QString::fromLatin1(kConfig), programVersion()}); }

    Iot2BeanNS::Iot2Bean *iot() const
    {
        // qobject_cast gives null if the bean is missing or of another type.
        return qobject_cast<Iot2BeanNS::Iot2Bean *>(manager.findBean(QStringLiteral("Iot2Bean")));
    }
    ViewWatchBean *viewWatch() const
    {
        return qobject_cast<ViewWatchBean *>(manager.findBean(QStringLiteral("ViewWatchBean")));
    }

    CommunicateManager manager;
};

QByteArray defaultsText(int viewWatchCameraCount)
{
    // The exact bytes of a saved default file: indented JSON with keys in sorted order, as
    // QJsonDocument writes an object. %1 is the video watch camera count and %2 the program
    // version.
    return QStringLiteral("{\n"
                          "    \"HttpApiBean\": {\n"
                          "        \"enable\": false\n"
                          "    },\n"
                          "    \"Iot2Bean\": {\n"
                          "        \"camera_num\": 0,\n"
                          "        \"device_name\": \"\",\n"
                          "        \"enable\": false,\n"
                          "        \"is_send_picture\": 0,\n"
                          "        \"local_iot_process_port\": 10502,\n"
                          "        \"max_cache_count\": 50\n"
                          "    },\n"
                          "    \"ModbusTcpBean\": {\n"
                          "        \"enable\": false\n"
                          "    },\n"
                          "    \"ViewWatchBean\": {\n"
                          "        \"camera_count\": %1,\n"
                          "        \"device_name\": \"\",\n"
                          "        \"device_work_video\": false,\n"
                          "        \"enable\": false,\n"
                          "        \"http_method\": \"\",\n"
                          "        \"server_addr\": \"\",\n"
                          "        \"server_port\": \"\",\n"
                          "        \"video_app_dir\": \"\",\n"
                          "        \"workspace\": \"\"\n"
                          "    },\n"
                          "    \"version\": \"%2\"\n"
                          "}\n")
        .arg(viewWatchCameraCount)
        .arg(programVersion())
        .toUtf8();
}

TEST_F(ConfigFile, anEmptyObjectIsRewrittenAtOnceWithEveryDefault)
{
    // Only a valid object is filled in and saved; see the unusable-file tests for other content.
    writeFile(kConfig, "{}");
    init();
    // camera_count 0: the old root key it also reads is missing.
    EXPECT_EQ(readFile(kConfig).toUtf8(), defaultsText(0));
    EXPECT_FALSE(iot()->isEnabled());
}

TEST_F(ConfigFile, theBeansAreListedInTheirFixedOrder)
{
    QStringList names;
    for (Publish::BaseBean *bean : manager.beanList())
        names << bean->name();
    // An unknown name gives nullptr rather than a default bean.
    EXPECT_EQ(names, QStringList({"HttpApiBean", "Iot2Bean", "ModbusTcpBean", "ViewWatchBean"}));
    EXPECT_EQ(manager.findBean(QStringLiteral("Nothing")), nullptr);
}

struct UnusableFile {
    const char *name;
    // The text the log must contain for this case.
    const char *content;  // nullptr: no file
    const char *logged;
};

TEST_F(ConfigFile, aMissingOrBrokenFileStartsNoBeanAndIsLeftAsItWas)
{
    const UnusableFile cases[] = {
        {"missing", nullptr, "no publishing configuration yet"},
        {"not JSON", "{\"Iot2Bean\": {\"enable\": true,", "Failed to parse JSON:"},
        {"an array", "[{\"Iot2Bean\": {\"enable\": true}}]", "Config file does not contain a JSON object."},
    };
    for (const UnusableFile &c : cases) {
        // Each case starts from no file and a fresh manager, so no case sees another's state.
        QFile::remove(path(kConfig));
        if (c.content)
            writeFile(kConfig, c.content);
        CommunicateManager fresh;
        MessageCapture log;
        fresh.init({QString::fromLatin1(kConfig), programVersion()});
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << c.name;
        if (!c.content) {
            // A missing file may be logged, but no warning or critical message may name the config
            // path.
            const QStringList warned = log.ofType(QtWarningMsg) + log.ofType(QtCriticalMsg);
            EXPECT_TRUE(warned.filter(QLatin1String(kConfig)).isEmpty())
                << "no file is the usual state, not a fault: " << warned.join('\n').toStdString();
        }
        EXPECT_FALSE(fresh.findBean(QStringLiteral("Iot2Bean"))->isEnabled()) << c.name;
        // An unusable file is left byte for byte; a missing one is not created.
        if (c.content)
            EXPECT_EQ(readFile(kConfig), QLatin1String(c.content)) << c.name;
        else
            EXPECT_FALSE(QFileInfo::exists(path(kConfig))) << c.name;
    }
}

// A file that is no JSON object was only logged: the operator never learnt
// why publishing did not run, and a save of the settings wrote the beans'
// defaults over the integrator's file.
TEST_F(ConfigFile, aFileThatIsNoJsonObjectIsToldAndKeptAsideBeforeASaveReplacesIt)
{
    const UnusableFile cases[] = {
        {"not JSON", "{\"Iot2Bean\": {\"enable\": true,", "Failed to parse JSON:"},
        {"an array", "[{\"Iot2Bean\": {\"enable\": true}}]", "Config file does not contain a JSON object."},
    };
    for (const UnusableFile &c : cases) {
        // Removes copies from the previous case, so exactly one copy is expected per case.
        for (const QString &copy : QDir(path("pelmora")).entryList({"config.json.damaged-*"}, QDir::Files))
            QFile::remove(path("pelmora/" + copy));
        writeFile(kConfig, c.content);
        // Clears earlier notices so only this init's notices are counted.
        OperatorNotices::instance().take();
        CommunicateManager fresh;
        fresh.init({QString::fromLatin1(kConfig), programVersion()});
        const QStringList notices = OperatorNotices::instance().take();
        ASSERT_EQ(notices.size(), 1) << c.name;
        EXPECT_TRUE(notices.first().contains(QLatin1String(kConfig))) << c.name;
        EXPECT_EQ(readFile(kConfig), QLatin1String(c.content)) << c.name;

        fresh.save();  // the operator saves the network settings
        // Before the save writes a valid object, the unusable content is kept in one
        // config.json.damaged-* copy.
        const QStringList copies = QDir(path("pelmora")).entryList({"config.json.damaged-*"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << c.name;
        EXPECT_EQ(readFile("pelmora/" + copies.first()), QLatin1String(c.content)) << c.name << ": kept as it was";
        EXPECT_TRUE(QJsonDocument::fromJson(readFile(kConfig).toUtf8()).isObject()) << c.name;
    }
}

TEST_F(ConfigFile, theIdentityReachesEveryBeanEvenWithoutAFile)
{
    // No file is written here, yet every bean still gets the identity from the pinned sources.
    init();
    for (Publish::BaseBean *bean : manager.beanList())
        EXPECT_EQ(bean->deviceId(), QLatin1String(kIdentity)) << qPrintable(bean->name());
}

TEST_F(ConfigFile, bothSourcesEmptyGiveTheUnknownDevice)
{
    // Both sources empty give the fallback identity instead of a digest.
    HostIdentity::setSourcesForTesting(HostIdentity::Sources{});
    writeFile(kConfig, "{}");
    init();
    EXPECT_EQ(iot()->deviceId(), QStringLiteral("UNKNOWN_DEVICE"));
}

TEST_F(ConfigFile, anEnabledHttpApiBeanIsWrittenBackDisabled)
{
    // Both beans ask to be enabled, yet the saved file equals the defaults: HttpApiBean and
    // ModbusTcpBean both end up disabled.
    writeFile(kConfig, R"({"HttpApiBean": {"enable": true}, "ModbusTcpBean": {"enable": true}})");
    init();
    EXPECT_FALSE(manager.findBean(QStringLiteral("HttpApiBean"))->isEnabled());
    EXPECT_EQ(readFile(kConfig).toUtf8(), defaultsText(0));
}

TEST_F(ConfigFile, theIotSectionIsReadKeyByKeyOverItsDefaults)
{
    // Each key is checked on its own. 3, "Press 7" and 80 are kept. 1.5 is not a whole number,
    // "10600" is text and "yes" is not a bool, so these three take their defaults: 0, 10502 and
    // disabled.
    writeFile(kConfig, R"({"Iot2Bean": {"camera_num": 3, "device_name": "Press 7", "is_send_picture": 1.5,
                           "local_iot_process_port": "10600", "max_cache_count": 80, "enable": "yes"}})");
    init();
    const Iot2BeanConfig config = iot()->config();
    EXPECT_EQ(config.cameraNum, 3);
    EXPECT_EQ(config.deviceName, QStringLiteral("Press 7"));
    EXPECT_EQ(config.isSendPicture, 0);  // not a whole number
    EXPECT_EQ(config.localIotProcessPort, 10502);  // not a number
    EXPECT_EQ(config.maxCacheCount, 80);
    EXPECT_FALSE(iot()->isEnabled());  // not a bool
}

// Read with defaults in their place, one wrong value switched publishing off
// and the save at start wrote that over the file.
TEST_F(ConfigFile, valuesOfTheWrongTypeKeepTheFileAsItIsAndStopOnlyTheirBean)
{
    // camera_num is text, so Iot2Bean stays off but keeps max_cache_count 80. ViewWatchBean has
    // only valid values and runs.
    const QByteArray text = R"({"Iot2Bean": {"enable": true, "camera_num": "two", "max_cache_count": 80},
                               "ViewWatchBean": {"enable": true, "camera_count": 3}})";
    writeFile(kConfig, text);
    OperatorNotices::instance().take();
    MessageCapture log;
    init();
    // Nothing is saved at start, so the integrator's file survives for the operator to correct.
    EXPECT_EQ(readFile(kConfig).toUtf8(), text) << "the file is kept as it is";
    EXPECT_FALSE(iot()->isEnabled()) << "the bean with a wrong value does not run";
    EXPECT_EQ(iot()->config().maxCacheCount, 80) << "what it could read is kept for the settings";
    EXPECT_TRUE(viewWatch()->isEnabled()) << "the sound bean runs";
    // The log names the bean, the key and the type found.
    EXPECT_TRUE(log.contains(QStringLiteral("Iot2Bean has values of the wrong type (camera_num: text)")));
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QLatin1String(kConfig)));
    EXPECT_TRUE(notices.first().contains(QStringLiteral("camera_num")));
}

TEST_F(ConfigFile, aPortNoSocketCanUseFallsBackToTheDefault)
{
    // Each port is put into JSON as a number. 0, negatives and values above 65535 fall back to
    // 10502, while 65535 is kept.
    for (const char *port : {"0", "-5", "65536", "70000"}) {
        const QJsonObject section{{QStringLiteral("local_iot_process_port"), QString::fromLatin1(port).toInt()}};
        EXPECT_EQ(Iot2BeanConfig::fromJson(section).localIotProcessPort, 10502) << port;
    }
    EXPECT_EQ(Iot2BeanConfig::fromJson({{QStringLiteral("local_iot_process_port"), 65535}}).localIotProcessPort, 65535);
}

TEST_F(ConfigFile, anEmptyIotSectionChangesNothing)
{
    Iot2BeanConfig edited;
    edited.deviceName = QStringLiteral("kept");
    iot()->setConfig(edited);
    // An empty section leaves the current settings as they are rather than resetting them to
    // defaults.
    iot()->loadConfig(QJsonObject{{QStringLiteral("Iot2Bean"), QJsonObject()}});
    EXPECT_EQ(iot()->config().deviceName, QStringLiteral("kept"));
}

struct ViewWatchCase {
    // Fields: a case label, the file content, then the expected camera count, device name and
    // enabled state.
    const char *name;
    const char *file;
    int cameraCount;
    const char *deviceName;
    bool enabled;
};

TEST_F(ConfigFile, theVideoWatchSettingsComeFromTheSectionOrTheOldRootKeys)
{
    // Old root keys apply only when there is no section or the section is empty. A section with
    // keys resets the rest to defaults, for example camera count 2 and an empty name, even though
    // cameracount is 4. Without "enable" or device_worknetfunc the bean is off.
    const ViewWatchCase cases[] = {
        {"old keys only", R"({"cameracount": 4, "devicename": "old", "device_worknetfunc": true})", 4, "old", true},
        {"a section resets to the defaults",
         R"({"cameracount": 4, "devicename": "old", "ViewWatchBean": {"enable": true}})", 2, "", true},
        {"an empty section keeps the old keys",
         R"({"cameracount": 4, "device_worknetfunc": true, "ViewWatchBean": {}})", 4, "", true},
        {"the section's own values", R"({"ViewWatchBean": {"camera_count": 6, "device_name": "new"}})", 6, "new",
         false},
    };
    for (const ViewWatchCase &c : cases) {
        ViewWatchBean bean;
        bean.loadConfig(QJsonDocument::fromJson(c.file).object());
        EXPECT_EQ(bean.settings().cameraCount, c.cameraCount) << c.name;
        EXPECT_EQ(bean.settings().deviceName, QLatin1String(c.deviceName)) << c.name;
        EXPECT_EQ(bean.isEnabled(), c.enabled) << c.name;
    }
}

TEST_F(ConfigFile, theOldRootKeysAreDroppedByTheFirstSave)
{
    // The save at init moves old root keys into the section under new names: cameracount becomes
    // camera_count and serveraddr becomes server_addr.
    writeFile(kConfig, R"({"cameracount": 4, "devicename": "old", "serveraddr": "10.0.0.1"})");
    init();
    const QString text = readFile(kConfig);
    EXPECT_FALSE(text.contains(QStringLiteral("cameracount")));
    EXPECT_FALSE(text.contains(QStringLiteral("serveraddr")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"camera_count\": 4")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"server_addr\": \"10.0.0.1\"")));
}

// The file is replaced by a new one (a rename), never rewritten in place,
// so a power cut leaves either the old or the new file.
TEST_F(ConfigFile, savingReplacesTheFileInOneStep)
{
    writeFile(kConfig, "{}");
    struct stat before {};
    ASSERT_EQ(::stat(qPrintable(path(kConfig)), &before), 0);
    init();
    struct stat after {};
    ASSERT_EQ(::stat(qPrintable(path(kConfig)), &after), 0);
    // A new inode shows the file was replaced rather than written in place, and only config.json
    // remains, so no temporary file is left behind.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(QDir(path("pelmora")).entryList(QDir::Files), QStringList{"config.json"});
}

TEST_F(ConfigFile, aFolderThatCannotBeWrittenLeavesTheSettingsInMemory)
{
    Iot2BeanConfig edited;
    edited.deviceName = QStringLiteral("in memory");
    iot()->setConfig(edited);
    // With no folder the save writes nothing and does not clear the edited settings.
    manager.save();  // no "pelmora" folder
    EXPECT_FALSE(QFileInfo::exists(path(kConfig)));
    EXPECT_EQ(iot()->config().deviceName, QStringLiteral("in memory"));
}

TEST_F(ConfigFile, initAskedFromAnotherThreadRunsInTheManagersThread)
{
    writeFile(kConfig, "{}");
    // init called from a thread without a Qt event loop is queued to the manager's thread, not run
    // at once.
    std::thread([this] { init(); }).join();
    // Queued for the manager's thread, which has not run its events yet.
    EXPECT_EQ(readFile(kConfig), QStringLiteral("{}"));
    // qWaitFor runs the test thread's events, which lets the queued init save the defaults.
    ASSERT_TRUE(QTest::qWaitFor([this] { return readFile(kConfig).toUtf8() == defaultsText(0); }, 5000));
}

TEST_F(ConfigFile, theProcessWideManagerLivesInTheInterfaceThreadWhoeverAskedFirst)
{
    CommunicateManager *fromOther = nullptr;
    // The first request comes from a thread that is not a Qt thread, yet the instance is created
    // in the application's thread.
    std::thread([&] { fromOther = CommunicateManager::GetInstance(); }).join();
    ASSERT_NE(fromOther, nullptr);
    EXPECT_EQ(fromOther, CommunicateManager::GetInstance());
    EXPECT_EQ(fromOther->thread(), QCoreApplication::instance()->thread());
}

TEST_F(ConfigFile, eventsReachNoBeanWhileAllAreDisabled)
{
    // All beans are disabled here, so the session is not delivered.
    manager.beginSession(CycleSession());
    EXPECT_FALSE(iot()->session());
    iot()->setEnabled(true);
    manager.beginSession(CycleSession());
    EXPECT_TRUE(iot()->session());
    // endSession clears the session of every enabled bean.
    manager.endSession();
    EXPECT_FALSE(iot()->session());
}

}  // namespace
