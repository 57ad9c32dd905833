// The camera, network, advanced and operation-records pages, the camera
// order dialog and the settings' start-up preparations, driven as an
// operator drives them, with the recording stand-in for the main window.
#include "settingsfixture.h"

#include "settings/advanceparamwidget.h"
#include "settings/cameraparamwidget.h"
#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "publish/communicatemanager.h"
#include "widgets/controls/edit.h"
#include "widgets/controls/editbox.h"
#include "hostidentity.h"
#include "publish/iot2bean.h"
#include "settings/networkparamwidget.h"
#include "control/operationlog.h"
#include "settings/qrpixmap.h"
#include "settings/recordwidget.h"
#include "settings/settingsstartup.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"
#include "settings/widgetchangecamera.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Prompt rows shared by several tests below.
constexpr int kRestoreQuestionRow = 527;
constexpr int kRepeatedRow = 361;
constexpr int kPowerOffQuestionRow = 291;

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray fileText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PagesTest : public SettingsTest
{
protected:
    SystemParamDialog &open()
    {
        dialog = std::make_unique<SystemParamDialog>();
        return *dialog;
    }
    template <class Page>
    Page *page() const
    {
        // Finds the first child of that type under the dialog, across all of its tabs.
        return dialog->findChild<Page *>();
    }
    // The OK button is found by its object name, okBtn.
    void clickOk() { QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton); }

    std::unique_ptr<SystemParamDialog> dialog;
};

// --- camera page ---

TEST_F(PagesTest, AnExposureStepGoesToTheEditCopyAndToTheCameraAtOnce)
{
    // Set before opening, so the page loads 40 into box 0.
    edit().exposeTime[0] = 40;
    const int activeExposure = active().exposeTime[0];
    open();
    CameraParamWidget *camera = page<CameraParamWidget>();
    host.events.clear();
    // Presses the "+ 1" step of box 0, which holds the exposure.
    clickStep(camera->valueBox(0), QStringLiteral("+ 1"));
    EXPECT_EQ(edit().exposeTime[0], 41);
    EXPECT_EQ(active().exposeTime[0], activeExposure) << "only the apply step changes the active settings";
    // The host is told at once with camera, name and value, while the active record stays as it
    // was.
    EXPECT_EQ(host.starting(QStringLiteral("edited")), QStringList{QStringLiteral("edited 0 Exposure 41")});
}

TEST_F(PagesTest, TheGridOfAllCamerasGivesWayToTheFirstCameraWhileTheDialogIsOpen)
{
    // host.shown equal to the camera count marks the grid. Opening the dialog leaves only camera 0
    // shown.
    host.shown = host.cameras;  // the grid
    open();
    EXPECT_EQ(host.shownCameras, QList<int>{0});
    // The title numbers cameras from 1.
    EXPECT_EQ(page<CameraParamWidget>()->titleLabel()->text(), QStringLiteral("1 号相机"));
}

TEST_F(PagesTest, SwitchingToAThermalCameraNarrowsTheRangeBeforeTheValueIsSet)
{
    // Camera 1 is thermal: its contrast box tops out at 2, against 200 for the others.
    host.thermal = {1};
    edit().contrast[0] = 150;
    edit().contrast[1] = 1;
    edit().gamma[1] = 30;
    open();
    CameraParamWidget *camera = page<CameraParamWidget>();
    host.events.clear();

    // Moves to the next camera, here camera 1.
    camera->SlotChangeCamera();
    EditBox *range = camera->valueBox(3);
    EXPECT_EQ(camera->selectedCamera(), 1);
    EXPECT_EQ(range->maximum(), 2);
    EXPECT_EQ(range->value(), 1);
    EXPECT_EQ(edit().contrast[1], 1);
    // Boxes 0 to 2 and the speed box are hidden for a thermal camera. isVisibleTo works without
    // the dialog being shown.
    for (int hidden : {0, 1, 2})
        EXPECT_FALSE(camera->valueBox(hidden)->isVisibleTo(camera)) << hidden;
    EXPECT_FALSE(camera->speedBox()->isVisibleTo(camera));
    EXPECT_EQ(host.shownCameras.value(host.shownCameras.size() - 1), 1);
    // Switching pushes the new camera's stored values to the host.
    EXPECT_TRUE(host.events.contains(QStringLiteral("edited 1 Contrast 1")));
    EXPECT_TRUE(host.events.contains(QStringLiteral("edited 1 Gamma 30")));

    // Past the last camera the first comes back with its own range.
    camera->SlotChangeCamera();
    EXPECT_EQ(camera->selectedCamera(), 0);
    // The range widens back to 200 before 150 is set. In the other order, 150 would be clamped to
    // 2 and the edit copy overwritten with 2.
    EXPECT_EQ(range->maximum(), 200);
    EXPECT_EQ(range->value(), 150);
    EXPECT_EQ(edit().contrast[0], 150);
    EXPECT_TRUE(camera->valueBox(0)->isVisibleTo(camera));
}

TEST_F(PagesTest, WithOneCameraSwitchingStaysAndPushesItsValuesAgain)
{
    host.cameras = 1;
    open();
    CameraParamWidget *camera = page<CameraParamWidget>();
    host.events.clear();
    camera->SlotChangeCamera();
    EXPECT_EQ(camera->selectedCamera(), 0);
    // With a single camera the selection wraps to itself and all five values are pushed again.
    EXPECT_EQ(host.starting(QStringLiteral("edited 0")).size(), 5);
}

// Spot, area, count and temperature figures are only seen with the details
// shown, so saving switches the details on for them.
TEST_F(PagesTest, SavingForcesTheAlgorithmDetailsOnlyForTheAlgorithmsThatNeedThem)
{
    // Each case gives the row of the switch, the field it sets, and the expected showAlgoDetail
    // after saving.
    struct Case {
        int row;
        int32_t SystemParam::*field;
        int details;
    };
    const Case cases[] = {
        {197, &SystemParam::spotAlgo, 1},     {391, &SystemParam::whiteSpotArea, 1},
        {390, &SystemParam::blackSpotArea, 1}, {520, &SystemParam::whiteSpotCount, 1},
        {570, &SystemParam::tempAlarm, 1},     {196, &SystemParam::defectAlgo, 0},
        {397, &SystemParam::similarity, 0},
    };
    for (const Case &c : cases) {
        // Every algorithm field and the details flag are reset before each case, so earlier cases
        // leave nothing behind.
        for (int32_t SystemParam::*field : {&SystemParam::spotAlgo, &SystemParam::whiteSpotArea,
                                            &SystemParam::blackSpotArea, &SystemParam::whiteSpotCount,
                                            &SystemParam::tempAlarm, &SystemParam::defectAlgo,
                                            &SystemParam::similarity, &SystemParam::showAlgoDetail})
            edit().*field = 0;
        // A new dialog per case, so the page loads the reset values.
        open();
        CameraParamWidget *camera = page<CameraParamWidget>();
        // switchBox looks up the switch by its text row.
        camera->switchBox(c.row)->setChecked(true);
        camera->SaveParam();
        EXPECT_EQ(edit().*c.field, 1) << c.row;
        EXPECT_EQ(edit().showAlgoDetail, c.details) << c.row;
        EXPECT_EQ(camera->algorithmDetailBox()->isChecked(), c.details == 1) << c.row;
    }
}

TEST_F(PagesTest, RestoringDefaultsAsksFirstAndOnlyThenLoadsThem)
{
    edit().exposeTime[0] = 40;
    host.defaultExposure = 12;
    open();
    CameraParamWidget *camera = page<CameraParamWidget>();
    // The question text, as the host records it.
    const QString question = QStringLiteral("tipbox: ") + textRow(kRestoreQuestionRow);

    answer = ModalHook::kAnswerCancel;
    host.events.clear();
    QTest::mouseClick(camera->findChild<QPushButton *>(QStringLiteral("pCButtonRestoreDefaultSettings")),
                      Qt::LeftButton);
    // Refused: the only event is the question, and the exposure keeps 40.
    EXPECT_EQ(host.events, QStringList{question});
    EXPECT_EQ(edit().exposeTime[0], 40);

    answer = ModalHook::kAnswerOk;
    host.events.clear();
    QTest::mouseClick(camera->findChild<QPushButton *>(QStringLiteral("pCButtonRestoreDefaultSettings")),
                      Qt::LeftButton);
    // Accepted: defaults are requested for camera 0, then exposure 12 is pushed and shown. Only
    // the first three events are checked.
    ASSERT_GE(host.events.size(), 3);
    EXPECT_EQ(host.events.mid(0, 3),
              (QStringList{question, QStringLiteral("defaults 0"), QStringLiteral("edited 0 Exposure 12")}));
    EXPECT_EQ(camera->valueBox(0)->value(), 12);
}

TEST_F(PagesTest, TheSimpleDisplayHidesTheSwitchesAndTurnsTheDialogTranslucent)
{
    open();
    CameraParamWidget *camera = page<CameraParamWidget>();
    EXPECT_FALSE(camera->simpleDisplayShown());
    QList<int> modes;
    // Collects the mode signal: 1 on entering the simple display, 0 on leaving it.
    QObject::connect(camera, &CameraParamWidget::showModeChange, [&](int mode) { modes << mode; });
    camera->SlotChangeShowMode();
    EXPECT_TRUE(camera->simpleDisplayShown());
    EXPECT_FALSE(camera->mirrorHBox()->isVisibleTo(camera));
    // The translucent attribute is set on the whole dialog, not on the page.
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    camera->SlotChangeShowMode();
    EXPECT_TRUE(camera->mirrorHBox()->isVisibleTo(camera));
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(modes, (QList<int>{1, 0}));
}

// --- camera order ---

class CameraOrderTest : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Three cameras for every order test.
        host.cameras = 3;
    }
    void TearDown() override
    {
        // Restores CameraOrder over all kSerialSlots, so an order changed here does not carry into
        // later tests.
        resetCameraOrder(kSerialSlots);
        PagesTest::TearDown();
    }
};

TEST_F(CameraOrderTest, OpensWithEveryCameraAtItsOwnPosition)
{
    // Building the dialog resets this stale value to identity.
    CameraOrder[1] = 2;  // left over from an earlier opening
    WidgetChangeCamera order;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(order.positionBox(c)->currentIndex(), c);
        EXPECT_EQ(order.positionBox(c)->count(), 3);
        EXPECT_EQ(CameraOrder[c], c);
    }
    // Item text is row 394 with a 1-based number filled in.
    EXPECT_EQ(order.positionBox(0)->itemText(0), textRow(394).arg(1));
}

TEST_F(CameraOrderTest, ANumberChosenTwiceIsNamedAndNothingIsStored)
{
    WidgetChangeCamera order;
    order.positionBox(0)->setCurrentIndex(1);  // positions 1 and 2 both take number 2
    // The choice reaches CameraOrder immediately, before confirmation.
    EXPECT_EQ(CameraOrder[0], 1);
    QTest::mouseClick(order.confirmButton(), Qt::LeftButton);
    // The repeated number is named 1-based: index 1 is shown as 2.
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: ") + textRow(kRepeatedRow).arg(2)});
    EXPECT_TRUE(host.starting(QStringLiteral("order")).isEmpty());
}

TEST_F(CameraOrderTest, TheFirstRepeatedPairInPositionOrderIsTheOneNamed)
{
    struct Case {
        std::vector<int> order;
        int repeated;
    };
    // The first position whose number appears again at a later position decides, and the result is
    // that number plus one. For {1,2,2,1}, position 0's value 1 reappears at position 3, giving 2
    // rather than 3. No repeat gives 0.
    const Case cases[] = {
        {{0, 1, 2}, 0}, {{1, 1, 2}, 2}, {{2, 0, 2}, 3}, {{1, 2, 2, 1}, 2}, {{0, 3, 3, 0}, 1}, {{0}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WidgetChangeCamera::repeatedChoice(c.order.data(), int(c.order.size())), c.repeated);
}

TEST_F(CameraOrderTest, ConfirmingStoresTheNewOrderAndAsksThePowerQuestion)
{
    open();
    WidgetChangeCamera order(dialog.get());
    // Swaps positions 0 and 2, so the stored order reads 2,1,0.
    order.positionBox(0)->setCurrentIndex(2);
    order.positionBox(2)->setCurrentIndex(0);
    answer = ModalHook::kAnswerCancel;
    host.events.clear();
    QTest::mouseClick(order.confirmButton(), Qt::LeftButton);
    // The order is stored first, then the power-off question is asked, and refused here.
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("order 2,1,0"),
                                        QStringLiteral("tipbox: ") + textRow(kPowerOffQuestionRow)}));
}

// The camera page's order button opens the dialog on the settings dialog,
// whose power-off follows a stored order.
TEST_F(CameraOrderTest, TheCameraPageOpensItOnTheSettingsDialog)
{
    open();
    QWidget *orderParent = nullptr;
    // Runs once the modal dialog's event loop has started. It records the parent and rejects the
    // dialog so the click returns.
    QTimer::singleShot(0, [&] {
        if (auto *order = qobject_cast<WidgetChangeCamera *>(QApplication::activeModalWidget())) {
            orderParent = order->parentWidget();
            order->reject();
        }
    });
    QTest::mouseClick(page<CameraParamWidget>()->findChild<QPushButton *>(QStringLiteral("pCButtonOrder")),
                      Qt::LeftButton);
    EXPECT_EQ(orderParent, dialog.get());
}

TEST_F(CameraOrderTest, OpenedOutsideTheSettingsDialogItOnlyStoresTheOrder)
{
    // The parent is not the settings dialog, so there is no power question, only the order event.
    QWidget other;
    WidgetChangeCamera order(&other);
    QTest::mouseClick(order.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(host.events, QStringList{QStringLiteral("order 0,1,2")});
}

TEST_F(CameraOrderTest, SitsInTheMiddleOfTheSettingsDialogAndWidensForJapanese)
{
    open();
    {
        WidgetChangeCamera order(dialog.get());
        // The numbers fit centring on a width of 1800: (1800−550)/2 = 625 and (1800−750)/2 = 525.
        // In both cases the button is 60 pixels narrower than the order dialog.
        EXPECT_EQ(order.size(), QSize(550, 560));
        EXPECT_EQ(order.pos(), QPoint(625, 195));
        EXPECT_EQ(order.confirmButton()->width(), 490);
    }
    Language = LangJapanese;
    WidgetChangeCamera order(dialog.get());
    EXPECT_EQ(order.size(), QSize(750, 560));
    EXPECT_EQ(order.pos(), QPoint(525, 195));
    EXPECT_EQ(order.confirmButton()->width(), 690);
}

// Every row stays in reach: the confirm button lies below the last one and
// inside the dialog, however many cameras there are.
TEST_F(CameraOrderTest, TheConfirmButtonNeverCoversARow)
{
    // Covers every count up to kSerialSlots. Showing the dialog and waiting for exposure makes the
    // layout geometry final before measuring.
    for (int cameras = 1; cameras <= kSerialSlots; ++cameras) {
        host.cameras = cameras;
        WidgetChangeCamera order;
        order.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&order));
        // The button's rectangle in the order dialog's own coordinates, so it can be compared with
        // the rows and with rect().
        const QRect button(order.confirmButton()->mapTo(&order, QPoint(0, 0)), order.confirmButton()->size());
        EXPECT_TRUE(order.rect().contains(button)) << cameras;
        for (int c = 0; c < cameras; ++c) {
            ComboBox *box = order.positionBox(c);
            const QRect row(box->mapTo(&order, QPoint(0, 0)), box->size());
            EXPECT_FALSE(row.intersects(button)) << cameras << " cameras, row " << c;
            EXPECT_TRUE(order.rect().contains(row)) << cameras << " cameras, row " << c;
        }
    }
}

// --- start-up ---

TEST_F(CameraOrderTest, StartUpMakesTheGroupsFolderAndKeepsEveryCameraInPlace)
{
    // The folder is removed first, so prepareSettingsScreens has to create it.
    ASSERT_TRUE(QDir(path(QStringLiteral("paraGroup"))).removeRecursively());
    CameraOrder[0] = 2;
    CameraOrder[1] = 0;
    CameraOrder[2] = 1;
    // A scrambled order for 3 cameras comes back as identity.
    prepareSettingsScreens(3);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("paraGroup"))).isDir());
    EXPECT_EQ((std::vector<int>(CameraOrder, CameraOrder + 3)), (std::vector<int>{0, 1, 2}));
}

// --- advanced page ---

TEST_F(PagesTest, ScreenOffZeroMeansNeverAndAnyOtherShortTimeBecomesTheMinimum)
{
    // Pairs of loaded and saved values: 0 stays 0, 15 is raised to 30, and 30 and 600 are kept, so
    // 30 is the floor for non-zero values.
    const std::pair<int, int> cases[] = {{0, 0}, {15, 30}, {30, 30}, {600, 600}};
    for (const auto &[loaded, saved] : cases) {
        edit().screenOffTime = loaded;
        open();
        page<AdvanceParamWidget>()->SaveParam();
        EXPECT_EQ(edit().screenOffTime, saved) << loaded;
    }
}

TEST_F(PagesTest, TheRawFrameSwitchTakesEffectAtOnceAndSurvivesADeclinedApply)
{
    open();
    AdvanceParamWidget *advanced = page<AdvanceParamWidget>();
    advanced->rawFramesBox()->setChecked(true);
    const int screenOff = active().screenOffTime;
    // Changing the screen-off time gives the apply step a question to ask, which is then refused.
    advanced->screenOffBox()->setValue(screenOff == 600 ? 700 : 600);  // something for the apply step to ask about
    answer = ModalHook::kAnswerCancel;
    clickOk();
    EXPECT_TRUE(prompts.filter(QStringLiteral("tipbox")).size() >= 1) << "the apply step asked";
    // The raw-frame switch reached the host when it was toggled, independent of the refused apply.
    EXPECT_TRUE(host.rawFrames);
    EXPECT_EQ(active().screenOffTime, screenOff) << "the apply step was declined";

    open();
    EXPECT_TRUE(page<AdvanceParamWidget>()->rawFramesBox()->isChecked()) << "the next opening shows it on";
}

TEST_F(PagesTest, PickingAGroupFillsTheNameAndARefillKeepsIt)
{
    for (const char *group : {"default", "mouldA", "mouldB"})
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("paraGroup/") + QLatin1String(group))));
    open();
    AdvanceParamWidget *advanced = page<AdvanceParamWidget>();
    // The path stays relative, as ./paraGroup.
    EXPECT_EQ(advanced->groupDir().path(), QStringLiteral("./paraGroup"));
    ASSERT_EQ(advanced->groupBox()->count(), 3);
    // The name stays empty until a group is picked.
    EXPECT_TRUE(advanced->groupNameEdit()->text().isEmpty());
    advanced->groupBox()->setCurrentIndex(2);
    EXPECT_EQ(advanced->groupNameEdit()->text(), QStringLiteral("mouldB"));
    advanced->groupNameEdit()->setText(QStringLiteral("typed"));
    // Refilling the list keeps text the operator typed.
    advanced->ParaGroupUpdateList();
    EXPECT_EQ(advanced->groupNameEdit()->text(), QStringLiteral("typed"));
}

// The group buttons hand over to the group operations and show the list
// they leave.
TEST_F(PagesTest, BackupAndDeleteButtonsChangeTheListedGroups)
{
    open();
    AdvanceParamWidget *advanced = page<AdvanceParamWidget>();
    advanced->groupNameEdit()->setText(QStringLiteral("mouldC"));
    QTest::mouseClick(advanced->findChild<QPushButton *>(QStringLiteral("pCButtonBackup")), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("paraGroup/mouldC/PARAM.db"))).isFile());
    // After the backup the new group is selected and its name remains in the edit.
    EXPECT_EQ(advanced->groupBox()->currentText(), QStringLiteral("mouldC"));
    EXPECT_EQ(advanced->groupNameEdit()->text(), QStringLiteral("mouldC"));

    // Deletes the selected group. The default answer accepts the question.
    QTest::mouseClick(advanced->findChild<QPushButton *>(QStringLiteral("pCButtonDelete")), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("paraGroup/mouldC"))));
    EXPECT_EQ(advanced->groupBox()->findText(QStringLiteral("mouldC")), -1);
}

TEST_F(PagesTest, OpeningWithoutAGroupsFolderMakesAnEmptyOne)
{
    ASSERT_TRUE(QDir(path(QStringLiteral("paraGroup"))).removeRecursively());
    open();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("paraGroup"))).isDir());
    // The recreated folder is empty, so not even default is listed.
    EXPECT_EQ(page<AdvanceParamWidget>()->groupBox()->count(), 0);
}

// --- network page ---

TEST(IotStatusText, NamesEveryStateOfTheBean)
{
    struct Case {
        bool enabled;
        int status;
        bool bound;
        const char *text;
    };
    // Disabled wins over any status. When enabled, -3 and -1 each have their own text, while 0 and
    // 2 give the connected text whose ending follows bound.
    const Case cases[] = {
        {false, 0, true, "未启动"},          {true, -3, false, "启动失败"},
        {true, -1, true, "设备离线"},        {true, 0, true, "连接成功, 已经绑定"},
        {true, 2, false, "连接成功, 未绑定"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iotStatusText(c.enabled, c.status, c.bound), QString::fromUtf8(c.text)) << c.status;
}

class NetworkTest : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Fixed identity sources make the device id reproducible. TearDown clears them.
        HostIdentity::setSourcesForTesting(HostIdentity::Sources{QStringLiteral("BFEBFBFF000906EA"),
                                                                 QStringLiteral("PM1234567")});
        manager = std::make_unique<CommunicateManager>();
        // The manager reads the Iot2Bean section from this configuration file.
        manager->init({QStringLiteral("pelmora/config.json"), QString()});
        host.manager = manager.get();
    }
    void TearDown() override
    {
        // The dialog goes first, so its pages never outlive the manager they read from.
        dialog.reset();
        host.manager = nullptr;
        manager.reset();
        HostIdentity::setSourcesForTesting(std::nullopt);
        PagesTest::TearDown();
    }
    Iot2BeanNS::Iot2Bean *bean() const
    {
        // qobject_cast gives nullptr when the bean is missing or of another type.
        return qobject_cast<Iot2BeanNS::Iot2Bean *>(manager->findBean(QStringLiteral("Iot2Bean")));
    }
    QJsonObject storedSection() const
    {
        QFile file(path(QStringLiteral("pelmora/config.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Reads back what was stored. A missing file gives an empty object.
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("Iot2Bean")).toObject();
    }

    std::unique_ptr<CommunicateManager> manager;
};

TEST_F(NetworkTest, TheStatusLineShowsTheStateAloneAndFollowsIt)
{
    ASSERT_NE(bean(), nullptr);
    ASSERT_FALSE(bean()->isEnabled());
    open();
    NetworkParamWidget *network = page<NetworkParamWidget>();
    EXPECT_TRUE(network->statusTimer()->isActive());
    network->slotUpdateCntedLab();
    EXPECT_EQ(network->statusLabel()->text(), QStringLiteral("未启动"));
    network->slotUpdateCntedLab();
    network->slotUpdateCntedLab();
    // Repeated refreshes leave the text unchanged.
    EXPECT_EQ(network->statusLabel()->text(), QStringLiteral("未启动")) << "no count of refreshes";
    // The timer refreshes it by itself when the state changes.
    bean()->setEnabled(true);
    const QString enabled = iotStatusText(true, bean()->iotWorkStatus(), bean()->isBound());
    // The expected text is computed from the bean's state at this moment. The timer has up to 10
    // seconds to show it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return network->statusLabel()->text() == enabled; }, 10000))
        << qPrintable(network->statusLabel()->text());
    // Disables the bean again before the fixture tears down.
    bean()->setEnabled(false);
}

// Two services, the IoT service first and shown; the API service's page is
// empty, as its bean keeps no settings.
TEST_F(NetworkTest, TheIotAndTheEmptyApiPagesAreOffered)
{
    open();
    NetworkParamWidget *network = page<NetworkParamWidget>();
    const QList<QListWidget *> lists = network->findChildren<QListWidget *>();
    // Exactly one service list and one page stack.
    ASSERT_EQ(lists.size(), 1);
    QListWidget *services = lists.first();
    ASSERT_EQ(services->count(), 2);
    EXPECT_EQ(services->item(0)->text(), QStringLiteral("IOT服务"));
    EXPECT_EQ(services->item(1)->text(), QStringLiteral("API服务"));
    const QList<QStackedWidget *> stacks = network->findChildren<QStackedWidget *>();
    ASSERT_EQ(stacks.size(), 1);
    QStackedWidget *pages = stacks.first();
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(services->currentRow(), 0);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(pages->widget(0)->isAncestorOf(network->enableBox()));

    services->setCurrentRow(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    // The API page has no child widgets at all.
    EXPECT_TRUE(pages->widget(1)->findChildren<QWidget *>().isEmpty()) << "the API service has no settings";
    services->setCurrentRow(0);
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(NetworkTest, TheQrCodeReadsBackAsTheDeviceIdForTheServer)
{
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        GTEST_SKIP() << "zbarimg (Debian zbar-tools) is not installed";
    open();
    const QString id = bean()->deviceIdForServer();
    ASSERT_FALSE(id.isEmpty());
    const QPixmap code = page<NetworkParamWidget>()->qrLabel()->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(code.isNull());
    const QString picture = path(QStringLiteral("qr.png"));
    ASSERT_TRUE(code.save(picture));

    QProcess reader;
    // --raw prints only the decoded data. The reader gets 30 seconds.
    reader.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), picture});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    // trimmed drops the newline zbarimg ends with.
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), id);
}

TEST_F(NetworkTest, AcceptingStoresTheNamePicturePolicyAndCameraCount)
{
    host.cameras = 3;
    open();
    NetworkParamWidget *network = page<NetworkParamWidget>();
    EXPECT_TRUE(network->noPictureBox()->isChecked());
    network->nameEdit()->setText(QStringLiteral("press-7"));
    network->ngPictureBox()->setChecked(true);
    // The picture options exclude each other: checking NG pictures clears the no-picture option.
    EXPECT_FALSE(network->noPictureBox()->isChecked());
    clickOk();

    const QJsonObject section = storedSection();
    EXPECT_EQ(section.value(QStringLiteral("device_name")).toString(), QStringLiteral("press-7"));
    // NG pictures are stored as 1, and camera_num comes from the host's camera count.
    EXPECT_EQ(section.value(QStringLiteral("is_send_picture")).toInt(), 1);
    EXPECT_EQ(section.value(QStringLiteral("camera_num")).toInt(), 3);
}

TEST_F(NetworkTest, APolicyOfAllPicturesLoadsAsNoPicturesAndIsSavedAsNone)
{
    Iot2BeanConfig config = bean()->config();
    // Policy 2 has no option on the page: it loads as no pictures and is saved as 0.
    config.isSendPicture = 2;
    bean()->setConfig(config);
    open();
    EXPECT_TRUE(page<NetworkParamWidget>()->noPictureBox()->isChecked());
    page<NetworkParamWidget>()->SaveParam();
    EXPECT_EQ(bean()->config().isSendPicture, 0);
}

TEST_F(PagesTest, WithoutABeanThePageShowsNotConnectedAndStoresNothing)
{
    open();
    NetworkParamWidget *network = page<NetworkParamWidget>();
    // Without a manager there is no bean: the label says not connected, the timer is stopped and
    // there is no QR code.
    EXPECT_EQ(network->statusLabel()->text(), QStringLiteral("未连接"));
    EXPECT_FALSE(network->statusTimer()->isActive());
    EXPECT_TRUE(network->qrLabel()->pixmap(Qt::ReturnByValue).isNull());
    network->nameEdit()->setText(QStringLiteral("nobody"));
    // Compared byte for byte, so OK must leave the file untouched.
    const QByteArray before = fileText(path(QStringLiteral("pelmora/config.json")));
    clickOk();
    EXPECT_EQ(fileText(path(QStringLiteral("pelmora/config.json"))), before);
    network->slotUpdateCntedLab();
    EXPECT_EQ(network->statusLabel()->text(), QStringLiteral("未连接"));
}

TEST(QrPixmap, HasTheQuietZoneAndNothingForAnEmptyScale)
{
    const QImage image = MakeQrPixmap(QStringLiteral("ABC"), 6, 4).toImage();
    ASSERT_FALSE(image.isNull());
    // Version 1 has 21 modules, plus a 4-module quiet zone on each side, giving 29 modules of 6
    // pixels each, 174 wide. Pixel 23 is the last one in the 24-pixel margin and pixel 24 the
    // first dark module.
    EXPECT_EQ(image.width(), 6 * (21 + 8));  // version 1: 21 modules
    EXPECT_EQ(image.pixelColor(23, 23), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::black));  // the finder pattern's corner
}

// --- operation records page ---

class RecordsTest : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // A fresh operation log with two of today's entries, appended later time first.
        ASSERT_TRUE(OperationLog::createDatabase());
        ASSERT_TRUE(log.open());
        ASSERT_TRUE(log.append(QStringLiteral("09.15.00"), QStringLiteral("admin"), QStringLiteral("today late")));
        ASSERT_TRUE(log.append(QStringLiteral("08.00.00"), QStringLiteral("admin"), QStringLiteral("today early")));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("RECORD"))));
        // Archived days are RECORD/<date>.db files, each holding a RECORD table.
        seedDay(QStringLiteral("2024-05-01"), {{"10.00.00", "May first"}, {"11.30.00", "May later"}});
        seedDay(QStringLiteral("2024-04-30"), {{"07.00.00", "April"}});
    }
    void TearDown() override
    {
        dialog.reset();
        log.close();
        PagesTest::TearDown();
    }
    void seedDay(const QString &day, const std::vector<std::pair<const char *, const char *>> &rows)
    {
        // The inner block destroys the database and query handles before removeDatabase, which Qt
        // expects so the connection is no longer in use.
        const QString name = QStringLiteral("seed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path(QStringLiteral("RECORD/%1.db").arg(day)));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("create table RECORD (recordtime text, recordpassword text, remarks text)")));
            for (const auto &row : rows) {
                q.prepare(QStringLiteral("insert into RECORD values (?, 'user', ?)"));
                q.addBindValue(QLatin1String(row.first));
                q.addBindValue(QString::fromUtf8(row.second));
                ASSERT_TRUE(q.exec());
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    RecordWidget *showRecords()
    {
        open();
        dialog->show();
        // Tab 5 is the operation records page.
        dialog->tabWidget()->setCurrentIndex(5);
        return page<RecordWidget>();
    }
    static QStringList column(const QTableView *table, int c)
    {
        QStringList values;
        const QAbstractItemModel *m = table->model();
        // A missing model yields an empty list.
        for (int r = 0; m && r < m->rowCount(); ++r)
            values << m->index(r, c).data().toString();
        return values;
    }
    static QStringList days(const QListWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    OperationLog log;
};

TEST_F(RecordsTest, ListsTodayThenTheArchivedDaysNewestFirstWithTheNewestEntryOnTop)
{
    RecordWidget *records = showRecords();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Today comes first, then the archives from the newest date down.
    EXPECT_EQ(days(records->dayList()), (QStringList{today, QStringLiteral("2024-05-01"), QStringLiteral("2024-04-30")}));
    const QStringList texts = column(records->table(), 2);
    ASSERT_GE(texts.size(), 2);
    // The 09.15 entry is on top even though it was appended first, so rows are sorted by time,
    // newest first.
    EXPECT_EQ(texts.mid(0, 2), (QStringList{QStringLiteral("today late"), QStringLiteral("today early")}));
    const QAbstractItemModel *m = records->table()->model();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), textRow(288 + c)) << c;

    records->dayList()->setCurrentRow(1);
    // Called directly, as selecting the item would.
    records->UpdateRecord(records->dayList()->item(1));
    EXPECT_EQ(column(records->table(), 2), (QStringList{QStringLiteral("May later"), QStringLiteral("May first")}));

    records->dayList()->setCurrentRow(0);
    records->UpdateRecord(records->dayList()->item(0));
    EXPECT_EQ(column(records->table(), 2).mid(0, 2),
              (QStringList{QStringLiteral("today late"), QStringLiteral("today early")}));
}

TEST_F(RecordsTest, AnUnreadableDayGivesAnEmptyTable)
{
    // 4096 bytes of 'x' do not form a database file, yet the day is still listed, and its date
    // sorts it to row 1.
    QFile garbage(path(QStringLiteral("RECORD/2024-06-01.db")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    RecordWidget *records = showRecords();
    ASSERT_EQ(records->dayList()->item(1)->text(), QStringLiteral("2024-06-01"));
    records->dayList()->setCurrentRow(1);
    records->UpdateRecord(records->dayList()->item(1));
    // Either no model or an empty one counts as empty.
    EXPECT_EQ(records->table()->model() ? records->table()->model()->rowCount() : 0, 0);
}

TEST_F(RecordsTest, AnEntryAddedWhileTheDialogIsOpenShowsWhenThePageIsShownAgain)
{
    RecordWidget *records = showRecords();
    // Appended after the page has loaded.
    ASSERT_TRUE(log.append(QStringLiteral("23.59.00"), QStringLiteral("admin"), QStringLiteral("just now")));
    // Leaving the tab and coming back reloads today's entries.
    dialog->tabWidget()->setCurrentIndex(0);
    dialog->tabWidget()->setCurrentIndex(5);
    EXPECT_EQ(column(records->table(), 2).value(0), QStringLiteral("just now"));
}

}  // namespace
