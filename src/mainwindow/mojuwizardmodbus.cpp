// What a Modbus master's writes do: clear the counters, switch the
// parameter group.
#include "mainwindow/mojuwizard.h"

#include "control/controlport.h"
#include "control/modbusserver.h"
#include "control/paramgroupswitch.h"
#include "params/parametermanager.h"
#include "control/productioncounters.h"
#include "app/systemfunctions.h"
#include "base/texttable.h"

#include <QSqlDatabase>

// The program restarts on the new group; when the switch cannot be made,
// the monitor goes on with the group it has.
bool MoJuWizard::SwitchParamGroup(int index)
{
    if (!gpSystemParam)
        return false;
    ParamGroupSwitch::Settings settings;
    settings.cameraCount = runLayout().cameraCount;
    settings.positionCount = runLayout().positionCount;
    ParamGroupSwitch::Steps steps;
    steps.closeDatabases = [this] {
        ParameterManager::GetInstance()->CloseDatabase();
        // The group may bring its own camera serials too.
        QSqlDatabase::database(QString::fromLatin1(ParameterManager::kSerialConnection), false).close();
        machine->closeRecords();
    };
    steps.reopenDatabases = [] { ParameterManager::GetInstance()->OpenDatabase(); };
    steps.record = [this](const QString &line) { InsertRecord(line); };
    // The cycle holds its own copy of the record, whose group changed. The
    // cameras, the serial port and the Modbus port the new instance opens
    // are freed by the ordered stop before it starts.
    steps.beforeRestart = [this] { machine->applyParams(*gpSystemParam); };
    steps.quit = [] { exitProgram(0); };
    return ParamGroupSwitch::switchTo(index, *gpSystemParam, settings, steps) == ParamGroupSwitch::Result::Switched;
}
