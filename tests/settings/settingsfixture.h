/*
 * Test fixture and recording host for the settings tests. RecordingSettingsHost implements
 * SettingsHost by appending each request as a line of its public `events` list. It answers queries
 * from public fields that a test sets beforehand, such as the camera count, refusal reason,
 * thermal cameras and default exposure. SettingsTest builds on LoadedParamsTest. Its SetUp
 * installs a modal hook that notes every box in `prompts` and `host.events` and returns `answer`,
 * registers the host, and then copies the active record into the edit copy. TearDown unregisters
 * the host before the base fixture tears down.
 */
#pragma once

#include "loadedparamstest.h"
#include "params/cameraserials.h"
#include "publish/communicatemanager.h"
#include "settings/settingshost.h"
#include "params/systemparam.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/editbox.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <cstring>
#include <optional>

// Presses the step button of a number box with this caption ("+ 0.5").
inline void clickStep(EditBox *box, const QString &caption)
{
    // Walks every ColorButton child of the box and clicks only the first one whose text matches,
    // then stops.
    for (ColorButton *button : box->findChildren<ColorButton *>()) {
        if (button->text() == caption) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    // A non-fatal failure, so the test goes on and reports whatever else differs.
    ADD_FAILURE() << "no step button " << qPrintable(caption);
}

// Stands in for the main window: every request becomes a line of `events`
// ("push 0 Exposure", "train 1 3 Roi", "copy 0", "record <text>", ...).
class RecordingSettingsHost : public SettingsHost
{
public:
    int cameraCount() const override { return cameras; }
    int positionCount() const override { return positions; }
    void pushCameraSetting(int camera, CameraSetting setting) override
    {
        // Indexed by int(setting), so the entries must follow CameraSetting's enumerator order for
        // the logged name to match.
        static const char *const names[] = {"Exposure", "Gain",   "Sharpness", "Contrast",
                                            "Gamma",    "AutoWDR", "Mirror",   "Trigger"};
        events << QStringLiteral("push %1 %2").arg(camera).arg(QLatin1String(names[int(setting)]));
    }
    void trainModel(int camera, int detect, DetectModel model) override
    {
        static const char *const names[] = {"Locate", "Angle", "Roi"};
        events << QStringLiteral("train %1 %2 %3").arg(camera).arg(detect).arg(QLatin1String(names[int(model)]));
    }
    void copyProductRois(int camera) override { events << QStringLiteral("copy %1").arg(camera); }
    void restartCameras() override { events << QStringLiteral("restart"); }
    void updateCameraLayout() override { events << QStringLiteral("layout"); }
    void repaintCameraViews() override { events << QStringLiteral("repaint"); }
    int station() const override { return stationValue; }
    // `applied` is always overwritten. Only a real station changes `stationValue` and logs, so
    // apply with station 1 records "station 1", while kStationUnchanged logs nothing.
    void applyParams(const SystemParam &record, int station) override
    {
        applied = record;
        if (station == kStationUnchanged)
            return;
        stationValue = station;
        events << QStringLiteral("station %1").arg(station);
    }
    QString applySettings(const SystemParam &record, int station) override
    {
        // A non-empty `refusal` rejects the whole request. It logs "refused", returns the reason,
        // and leaves `applied` and the station as they were. An empty result means the settings
        // were taken.
        if (!refusal.isEmpty()) {
            events << QStringLiteral("refused");
            return refusal;
        }
        applyParams(record, station);
        return QString();
    }
    void insertRecord(const QString &text) override { events << QStringLiteral("record ") + text; }
    void savePublishing() override
    {
        events << QStringLiteral("publish");
        // "publish" is logged even without a manager; only the save is skipped.
        if (manager)
            manager->save();
    }
    QWidget *mainWindow() override { return nullptr; }
    void pushEditedCameraSetting(int camera, CameraSetting setting) override
    {
        // The value is read from the edit copy when the call is made, through editedValue.
        events << QStringLiteral("edited %1 %2 %3").arg(camera).arg(settingName(setting)).arg(editedValue(camera, setting));
    }
    bool isThermalCamera(int camera) const override { return thermal.contains(camera); }
    int shownCamera() const override { return shown; }
    void showCamera(int camera) override
    {
        shown = camera;
        shownCameras << camera;
    }
    void autoAdjustCamera(int camera) override { events << QStringLiteral("autoadjust %1").arg(camera); }
    void readCameraDefaults(int camera, std::function<void()> done) override
    {
        events << QStringLiteral("defaults %1").arg(camera);
        // The default is written into the edit copy before `done` runs, so the callback already
        // sees it there.
        gpSystemParamEdit->exposeTime[camera] = defaultExposure;
        done();
    }
    void saveCameraOrder() override
    {
        QStringList order;
        // Only the first `cameras` entries of CameraOrder are logged, so two cameras swapped give
        // "order 1,0".
        for (int k = 0; k < cameras; ++k)
            order << QString::number(CameraOrder[k]);
        events << QStringLiteral("order ") + order.join(QLatin1Char(','));
    }
    bool saveOriginalImages() const override { return rawFrames; }
    void setSaveOriginalImages(bool on) override { rawFrames = on; }
    CommunicateManager *publishing() override { return manager; }

    static QString settingName(CameraSetting setting)
    {
        static const char *const names[] = {"Exposure", "Gain",   "Sharpness", "Contrast",
                                            "Gamma",    "AutoWDR", "Mirror",   "Trigger"};
        return QLatin1String(names[int(setting)]);
    }
    // The edit copy's value a camera would be given.
    static int editedValue(int camera, CameraSetting setting)
    {
        const SystemParam &p = *gpSystemParamEdit;
        switch (setting) {
        case CameraSetting::Exposure:
            return p.exposeTime[camera];
        case CameraSetting::Gain:
            return p.adjustPlus[camera];
        case CameraSetting::Sharpness:
            return p.sharp[camera];
        case CameraSetting::Contrast:
            return p.contrast[camera];
        case CameraSetting::Gamma:
            return p.gamma[camera];
        case CameraSetting::AutoWDR:
            // AutoWDR is one value for all cameras, so the camera index is not used.
            return p.autoWDR;
        case CameraSetting::Mirror:
            // Packs both flags into one number, horizontal worth 2 and vertical 1; mirrorH 1 with
            // mirrorV 1 gives 3.
            return p.mirrorH[camera] * 2 + p.mirrorV[camera];
        case CameraSetting::Trigger:
            // Trigger has no per-camera edit value here, so it falls through to 0.
            break;
        }
        return 0;
    }

    // Keeps the recorded order, taking only lines that begin with the prefix.
    QStringList starting(const QString &prefix) const { return events.filter(QRegularExpression('^' + prefix)); }

    int cameras = 2;
    int positions = 2;  // detection positions per camera
    int stationValue = 0;
    // The record the cycle was last given; empty until settings were applied.
    std::optional<SystemParam> applied;
    // The cycle's answer to the operator's settings (a hold): refused with
    // this reason when it is not empty.
    QString refusal;
    int shown = 0;
    QList<int> shownCameras;  // every camera the camera area was asked to show
    QList<int> thermal;  // cameras that are thermal
    int defaultExposure = 0;
    bool rawFrames = false;
    CommunicateManager *manager = nullptr;
    QStringList events;
};

// A loaded working folder, the recording host registered, the edit copy
// equal to the active record, and every box answered with `answer` and
// noted in `host.events` as "Warnbox: text" or "tipbox: text".
class SettingsTest : public LoadedParamsTest
{
protected:
    void SetUp() override
    {
        LoadedParamsTest::SetUp();
        // `answer` is read each time a box appears, so a test may change it after SetUp, before
        // the code under test runs.
        ModalHook::install([this](const QString &kind, const QString &text) {
            prompts << kind + QStringLiteral(": ") + text;
            host.events << kind + QStringLiteral(": ") + text;
            return answer;
        });
        // The edit copy is made equal to the active record after registering, so every test starts
        // with no pending change.
        setSettingsHost(&host);
        *gpSystemParamEdit = *gpSystemParam;
    }

    void TearDown() override
    {
        // Reverses SetUp: the host is dropped first, then the loaded folder is torn down.
        setSettingsHost(nullptr);
        LoadedParamsTest::TearDown();
    }

    SystemParam &active() { return *gpSystemParam; }
    SystemParam &edit() { return *gpSystemParamEdit; }
    // Byte-for-byte over the whole SystemParam, not field by field.
    bool recordsEqual() const { return std::memcmp(gpSystemParam, gpSystemParamEdit, sizeof(SystemParam)) == 0; }

    // The record as PARAM.db now holds it.
    static SystemParam stored()
    {
        // Starts from the default record and then overlays what LoadFromDb reads through the
        // parameter manager's query.
        SystemParam record = makeDefaultSystemParam();
        SystemParam::LoadFromDb(&record, ParameterManager::GetInstance()->paramQuery());
        return record;
    }

    RecordingSettingsHost host;
};
