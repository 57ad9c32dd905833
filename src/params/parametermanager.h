#pragma once

#include "systemparam.h"

#include <QObject>
#include <QSqlQuery>

// Owns "PARAM.db" (system parameters and the per-camera detection tables),
// "SN.db" (camera serials) and the two parameter records.
class ParameterManager : public QObject
{
    Q_OBJECT
public:
    static ParameterManager *GetInstance();

    // Opens both databases, loads the active record and the camera serials,
    // and prepares the edit copy.
    void Init();
    void OpenDatabase();
    void CloseDatabase();

    SystemParam *activeRecord() { return &active; }
    SystemParam *editRecord() { return &edit; }

    // The "dbIn" query (PARAM.db) and the "dbT" query (SN.db).
    QSqlQuery &paramQuery() { return dbInQuery; }
    QSqlQuery &serialQuery() { return dbTQuery; }

    // Station derived at load for machine types 1 and 2, or kStationUnchanged;
    // the main window starts with it.
    int loadedStation() const { return station; }

    // Public for tests, which build a manager per working folder. The
    // program's own manager lives until the process ends.
    ParameterManager();
    ~ParameterManager() override;

    static constexpr char kParamConnection[] = "dbIn";
    static constexpr char kSerialConnection[] = "dbT";

private:
    bool openConnection(const char *connection, const QString &file, QSqlQuery &query);

    QSqlQuery dbInQuery;
    QSqlQuery dbTQuery;
    SystemParam active;
    SystemParam edit;
    int station = kStationUnchanged;
};
