#pragma once

#include "params/cameraserials.h"
#include "params/iolabels.h"
#include "params/systemparam.h"

#include <QObject>
#include <QSqlQuery>

// Everything a parameter load found besides the active record.
struct LoadedParams {
    ParamLoadResult params;
    CameraSerialLoad serials;
    IoLabels labels;
    // PARAM.db failed SQLite's own check: a cut file or one damaged in the
    // middle, even where the rows read so far came back.
    bool fileDamaged = false;
    // Init() ran; before it nothing is known against the settings (tests
    // that build records without a manager).
    bool initialised = false;

    // The detection settings can be relied on: without them no check may
    // pass, and the press is held until the file is restored or the ROIs
    // are taught again.
    bool detectionSettingsTrusted() const { return !initialised || (params.readable && !fileDamaged); }
};

// Publishes a load into the process-wide globals the rest of the program
// reads (Language, CameraSerials and the IO labels). Start-up
// calls it once, through ParameterManager::publish(); nothing else writes
// them.
void publishLoadedParams(const LoadedParams &loaded);

// Owns "PARAM.db" (system parameters and the per-camera detection tables),
// "SN.db" (camera serials) and the two parameter records.
class ParameterManager : public QObject
{
    Q_OBJECT
public:
    static ParameterManager *GetInstance();

    // Opens both databases, loads the active record, the camera serials and
    // the IO labels, and prepares the edit copy; whatever was damaged or out
    // of range is logged and posted to the operator. Sets no global: see
    // loaded() and publish().
    void Init();
    // Makes the last load the program's: publishLoadedParams(loaded()), and
    // the active and edit records become gpSystemParam and gpSystemParamEdit.
    void publish();
    void OpenDatabase();
    void CloseDatabase();

    SystemParam *activeRecord() { return &active; }
    SystemParam *editRecord() { return &edit; }

    // The "dbIn" query (PARAM.db) and the "dbT" query (SN.db).
    QSqlQuery &paramQuery() { return dbInQuery; }
    QSqlQuery &serialQuery() { return dbTQuery; }

    // What the last Init() found; `params.readable` is false when PARAM.db
    // could not be read (the record then holds its defaults).
    const LoadedParams &loaded() const { return lastLoad; }

    // Public for tests, which build a manager per working folder. The
    // program's own manager lives until the process ends.
    ParameterManager();
    ~ParameterManager() override;

    static constexpr char kParamConnection[] = "dbIn";
    static constexpr char kSerialConnection[] = "dbT";

private:
    void tellOperator() const;
    bool openConnection(const char *connection, const QString &file, QSqlQuery &query);

    QSqlQuery dbInQuery;
    QSqlQuery dbTQuery;
    SystemParam active;
    SystemParam edit;
    LoadedParams lastLoad;
};
