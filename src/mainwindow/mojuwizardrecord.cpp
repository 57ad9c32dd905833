// The main window's operation log and production counters.
#include "mainwindow/mojuwizard.h"

#include "params/parametermanager.h"

#include <QThread>

namespace {

constexpr int kFlushSettleMs = 500;

}  // namespace

// Each log line is handed to the machine's record.
void MoJuWizard::InsertRecord(QString s)
{
    machine->record(s);
}

void MoJuWizard::SlotCheckDate()
{
    machine->checkRecordDate();
}

// Closes the parameter database first, then the machine's records, then blocks the calling thread
// for kFlushSettleMs.
void MoJuWizard::FLushAll()
{
    ParameterManager::GetInstance()->CloseDatabase();
    machine->closeRecords();
    QThread::msleep(kFlushSettleMs);
}
