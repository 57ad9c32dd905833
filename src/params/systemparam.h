#pragma once

#include <QStringList>

#include <cstdint>
#include <type_traits>

class QSqlQuery;
struct ParamLoadResult;
struct CameraSerialLoad;

constexpr int kCameraSlots = 8;
constexpr int kDetectPositions = 8;
constexpr int kMachineInputs = 10;
constexpr int kMachineOutputs = 10;
constexpr int kDetectRowsMax = 10;
constexpr int kPasswordBytes = 100;

enum MachineType {
    MachineStandard = 0,
    MachineTwoColour = 1,
    MachineRotaryTable = 2,
};

// Every system setting of the monitor in one flat record of 32-bit words and
// one 100-byte text, copied and compared as a whole. Per-camera arrays are
// indexed by camera slot, per-position arrays by detection position (even:
// the ejected product, odd: the empty cavity). A few fields are derived when
// the record is loaded and never stored.
//
// The field order is the record's layout; nothing addresses a field by its
// word position.
struct SystemParam {
    int32_t exposeTime[kCameraSlots];       // exposure; thermal: emissivity
    int32_t adjustPlus[kCameraSlots];       // gain; thermal: reflected temperature
    int32_t sharp[kCameraSlots];            // sharpness; thermal: ambient temperature
    int32_t contrast[kCameraSlots];         // contrast; thermal: temperature range
    int32_t gamma[kCameraSlots];            // gamma; thermal: target distance
    int32_t mirrorH[kCameraSlots];
    int32_t mirrorV[kCameraSlots];
    int32_t distance[kCameraSlots];         // thermometry target distance
    int32_t temperatureType[kCameraSlots];  // 0..2
    int32_t trigInDelay[kDetectPositions];  // tenths of a second
    int32_t trigInput[2];                   // derived: 0 input 1, 2 input 3, 3 input 4, 255 either station
    int32_t inputInvert[kMachineInputs];    // always 0: inputs are active high
    int32_t outputInitState[kMachineOutputs];  // idle level (polarity) of each output
    int32_t semiAutomatic;
    int32_t detectEnable[kDetectPositions];  // derived
    int32_t cavitySameAsProduct;
    int32_t noCloseWhenStopped;
    int32_t motionCorrection;  // -1 off, 0 on
    int32_t cutEjectorOnClose;
    int32_t isPswUsed;
    int32_t templateAutoUpdate;
    int32_t productDetect;
    int32_t cameraCount;  // derived: valid camera serials found at load
    int32_t templateCount;
    int32_t ngImageKeep;
    int32_t okImageKeep;
    int32_t screenOffTime;   // seconds, 0 never
    int32_t captureSpeed;
    int32_t diffFactor;
    int32_t autoLogoutTime;  // seconds
    int32_t cavityRecheck;
    int32_t ejectorPulse;    // tenths of a second
    int32_t closePulse;      // tenths of a second
    int32_t inputTimeout;    // seconds
    int32_t debounceTime;    // tenths of a second
    int32_t alarmDuration;   // tenths of a second
    int32_t filterSize;
    int32_t alarmArea;
    int32_t productNoEjectorCtrl;
    int32_t productNgPulse;
    int32_t spareInputUse;   // what input 4 stands in for: 0 none, 1..3 input 1..3
    int32_t closeCutAfterCavityOk;
    int32_t ejectorCutAfterProductOk;
    int32_t okNgPulse;
    int32_t cutEjectorOnProductAlarm;
    int32_t cutCloseOnCavityAlarm;
    int32_t separateDetectSignal;
    int32_t tempAlarmNoStop;
    int32_t imageZoom;
    int32_t pswSkipMould;
    int32_t pswAddTemplate;
    int32_t pswStopDetect;
    int32_t doorClearsAlarm;
    int32_t defectAlgo;
    int32_t spotAlgo;
    int32_t ignoreAreaAlgo;
    int32_t manualLocateArea;
    int32_t showAlgoDetail;
    int32_t doorTriggersDetect;
    int32_t spareSystem3;
    int32_t resultStatistics;
    int32_t spareOutputUse;  // which output output 4 copies: 0 none, 1..3 output 1..3
    int32_t maxOffset;
    int32_t templateIsNg;
    int32_t showRoiLive;
    int32_t enableLog;
    int32_t spareSystem6;
    int32_t matchBrightness;
    int32_t angleCorrection;
    int32_t comPort;  // 0 = "COM1"; read once at start-up
    int32_t colorAsMono[kCameraSlots];  // by number of cameras opened before; read once at start-up
    int32_t grayChannel;
    int32_t noLensOptimize;
    int32_t cameraEnable[kCameraSlots];
    int32_t minSpot;
    int32_t showManualSnap;
    int32_t tempChart;
    int32_t showFactoryParams;
    int32_t machineType;  // MachineType
    int32_t sysFunction;  // machine type as chosen on the settings page
    int32_t moldSide;     // types 1 and 2: 0 left, 1 right, 2 and 3 both
    int32_t preCutClose;
    int32_t autoExposure;
    int32_t autoWDR;
    int32_t blackSpotArea;
    int32_t whiteSpotArea;
    int32_t whiteSpotCount;
    int32_t tempAlarm;
    int32_t similarity;
    int32_t rotationCorrection;  // degrees
    int32_t spare;               // shared by every reserved row position
    char password[kPasswordBytes];  // NUL-terminated
    int32_t spareSystem7;
    int32_t detectRows;  // 2..8
    int32_t detectInputs[kDetectRowsMax];
    int32_t detectTrigger[kDetectRowsMax];
    int32_t detectCutMode[kDetectRowsMax];  // 0 cut all, 1 cut itself, 2 no cut
    int32_t inputNameIndex[kMachineInputs];
    int32_t outputNameIndex[kMachineOutputs];
    int32_t continuousCapture;
    int32_t externalTrigger;
    int32_t tempSaveInterval;  // minutes
    int32_t spareSystem11A[16];
    int32_t spareSystem11B[16];
    int32_t paramGroup;   // kept in "sysadd.txt"
    int32_t firstDelay;   // tenths of a second
    int32_t secondDelay;  // tenths of a second
    int32_t spareSystem12[6];

    // Load and save (parameter store). Defined in parameterstore.cpp.
    // Loading fills the record and returns what else it found; it sets no
    // global (see publishLoadedParams).
    static ParamLoadResult LoadFromDb(SystemParam *record, QSqlQuery &query);
    static CameraSerialLoad LoadCameraSerials(SystemParam *record, QSqlQuery &query);
    // Saves with the given interface language (stored with the record).
    // False, with nothing changed, unless every row was written.
    static bool SaveToDb(SystemParam *record, QSqlQuery &query, int language);
    // As above with the current interface language.
    static bool SaveToDb(SystemParam *record, QSqlQuery &query);
    static bool SaveGroupIndex(SystemParam *record);
};

static_assert(std::is_trivially_copyable<SystemParam>::value, "copied as a whole");
static_assert(sizeof(SystemParam) % sizeof(int32_t) == 0, "no padding at the end");

// Sets the defaults and nothing else; the record should be zeroed first.
SystemParam *InitSystemParam(SystemParam *record);

// A zeroed record with its defaults set.
SystemParam makeDefaultSystemParam();

// The record a new machine starts with: the defaults, and for settings
// without one the value the load checks fall back to. The setup tool writes
// it as the default parameter group.
SystemParam makeFactorySystemParam();

// The load checks: every field brought into its allowed range, and at least
// one inspection tool offered. `language` is checked with the record.
void applyLoadChecks(SystemParam *record, int *language);

// What deriving the run fields gives the main window: the station it starts
// with for machine types 1 and 2 (1: positions 0 and 1; 0: positions 2 and 3),
// or nothing to change.
constexpr int kStationUnchanged = -1;

// What deriving the run fields gives besides the record.
struct RunFields {
    int detectCount;  // detection positions per camera
    int station;      // see kStationUnchanged
};

// Derives detectEnable and trigInput from machine type, mould side, product
// detection and semi-automatic mode.
RunFields applyRunFields(SystemParam *record);

// Detection positions per camera on a machine of this type: 2 for a
// standard machine, otherwise 4.
int detectPositionsFor(int machineType);

// What loading the record found besides the record itself.
struct ParamLoadResult {
    bool readable = false;  // every row could be read (missing rows are fine)
    int language = 0;       // checked into 0..3
    int detectCount = 2;
    int station = kStationUnchanged;
    // Rows holding a token that is no number, and values held to their
    // settings page's range ("trigInDelay[1] 2147483647 (0..10000, 10000
    // used)"): the operator is told once at start.
    QStringList damagedRows;
    QStringList outOfRange;
    // Rows not in the table: their fields run with their defaults, told
    // once at start; nothing is inserted until the settings are saved.
    QStringList missingRows;
};

// Active record and edit copy, owned by the parameter manager.
extern SystemParam *gpSystemParam;
extern SystemParam *gpSystemParamEdit;

