// The main window's operation log and production counters.
#include "mojuwizard.h"

#include "communicatemanager.h"
#include "parametermanager.h"

#include <QDate>
#include <QThread>
#include <QTime>

namespace {

// Pause after closing the parameter database and the log in FLushAll.
constexpr int kFlushSettleMs = 500;
constexpr char kRecordType[] = "operator";

}  // namespace

// If the log cannot be opened, the line is dropped and is not sent to the publishing link either.
// Otherwise it is published first, then appended locally with the time of day.
void MoJuWizard::InsertRecord(QString s)
{
    if (!recordLog.open())
        return;
    const QString user = userLevelName(userLevel);
    CommunicateManager::GetInstance()->recordOperate(user, s, QString::fromLatin1(kRecordType));
    recordLog.append(QTime::currentTime().toString(QString::fromLatin1(OperationLog::kTimeFormat)), user, s);
}

void MoJuWizard::CreateRecordDB()
{
    OperationLog::createDatabase();
}

void MoJuWizard::SlotCheckDate()
{
    recordLog.checkDate(QDate::currentDate());
}

// The databases close before the pause.
void MoJuWizard::FLushAll()
{
    ParameterManager::GetInstance()->CloseDatabase();
    recordLog.close();
    QThread::msleep(kFlushSettleMs);
}
