// The main window's side of the Modbus server: the counter and temperature
// registers it fills, and what a master's writes do.
#include "mojuwizard.h"

#include "cameradiscovery.h"
#include "controlport.h"
#include "modbusserver.h"
#include "paramgroupswitch.h"
#include "parametermanager.h"
#include "productioncounters.h"
#include "systemfunctions.h"
#include "texttable.h"

#include <QSqlDatabase>

namespace {

constexpr int kCountClearedRow = 255;  // "检测计数已被清零"

}  // namespace

void MoJuWizard::WriteCountRegisters()
{
    pModbusServer->registers().setCounters(Counters, OpenCameraCount);
}

void MoJuWizard::AppendRegisterValue(int value)
{
    registerValues.append(value);
}

void MoJuWizard::WriteListRegisters()
{
    pModbusServer->registers().setTemperatures(registerValues);
}

void MoJuWizard::SlotModbusDataChange(const ModbusWrittenRegisters &written)
{
    qInfo("MoJuWizard::SlotModbusDataChange");
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (it.key() == ModbusRegisterMap::kClearCountersRegister) {
            qInfo("clear count");
            ClearCounters();
        } else if (it.key() == ModbusRegisterMap::kSwitchGroupRegister) {
            qInfo("change paramgroup");
            // The value this write carried: a later write may already have
            // replaced it in the table.
            const quint16 group = it.value();
            if (gpSystemParam && group == gpSystemParam->paramGroup) {
                qInfo("paramgroup index is same, index is %d", int(group));
                continue;
            }
            SwitchParamGroup(group);
        }
    }
}

void MoJuWizard::ClearCounters()
{
    Counters = ProductionCounters{};
    WriteCountRegisters();
    InsertRecord(textRow(kCountClearedRow));
    CountWrite();
}

// The program restarts on the new group; when the switch cannot be made,
// the monitor goes on with the group it has.
bool MoJuWizard::SwitchParamGroup(int index)
{
    if (!gpSystemParam)
        return false;
    ParamGroupSwitch::Settings settings;
    settings.cameraCount = OpenCameraCount;
    settings.positionCount = DetectCount;
    ParamGroupSwitch::Steps steps;
    steps.closeDatabases = [this] {
        ParameterManager::GetInstance()->CloseDatabase();
        // The group may bring its own camera serials too.
        QSqlDatabase::database(QString::fromLatin1(ParameterManager::kSerialConnection), false).close();
        recordLog.close();
    };
    steps.reopenDatabases = [] { ParameterManager::GetInstance()->OpenDatabase(); };
    steps.record = [this](const QString &line) { InsertRecord(line); };
    // The new instance opens the same cameras, serial port and Modbus port:
    // each is free before it starts.
    steps.beforeRestart = [this] { freeForNextInstance(); };
    steps.quit = [] { exitProgram(0); };
    return ParamGroupSwitch::switchTo(index, *gpSystemParam, settings, steps) == ParamGroupSwitch::Result::Switched;
}
