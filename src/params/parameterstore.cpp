// Loading and saving the system-parameter record in table `sysparam`.
#include "iolabels.h"
#include "paramrows.h"
#include "systemparam.h"
#include "texttable.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include <cstring>

namespace {

constexpr char kGroupIndexFile[] = "sysadd.txt";
constexpr int kMinSerialBytes = 9;
constexpr int kMaxSerialBytes = 99;
constexpr int kSerialRows = 8;

int lastStation = kStationUnchanged;

bool selectValue(QSqlQuery &query, const QString &name, QString *value)
{
    query.prepare(QStringLiteral("select value from sysparam where name=?"));
    query.addBindValue(name);
    const bool found = query.exec() && query.next();
    if (found)
        *value = query.value(0).toString();
    // Release the statement: an unfinished select keeps the database
    // read-locked and blocks every other writer of PARAM.db.
    query.finish();
    return found;
}

void insertRow(QSqlQuery &query, const QString &name, const QString &value)
{
    query.prepare(QStringLiteral("insert into sysparam values(?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    if (!query.exec())
        qWarning("cannot insert parameter row %s: %s", qUtf8Printable(name),
                 qUtf8Printable(query.lastError().text()));
}

// Numbers are read as a text stream reads integers (a leading 0x is hex, a
// leading 0 octal). From the first missing or bad token on, every field of
// the row reads as 0.
void readNumbers(const QString &text, const std::vector<ParamRowSlot> &positions)
{
    QString copy = text;
    QTextStream in(&copy, QIODevice::ReadOnly);
    bool broken = false;
    for (const ParamRowSlot &position : positions) {
        int value = 0;
        if (!broken) {
            in >> value;
            if (in.status() != QTextStream::Ok) {
                broken = true;
                value = 0;
            }
        }
        *position.load = value;
    }
}

void readGroupIndex(SystemParam *record)
{
    record->paramGroup = 0;
    QFile file(QString::fromLatin1(kGroupIndexFile));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        int group = 0;
        in >> group;
        record->paramGroup = in.status() == QTextStream::Ok ? group : 0;
        return;
    }
    QSaveFile created(QString::fromLatin1(kGroupIndexFile));
    if (!created.open(QIODevice::WriteOnly) || created.write("0") != 1 || !created.commit())
        qWarning("cannot create %s", kGroupIndexFile);
}

}  // namespace

int lastLoadedStation()
{
    return lastStation;
}

bool SystemParam::LoadFromDb(SystemParam *record, QSqlQuery &query)
{
    readGroupIndex(record);

    const std::vector<ParamRow> rows = paramRows(*record, Language);
    bool answered = true;
    for (const char *name : paramRowLoadOrder()) {
        const QString rowName = QString::fromLatin1(name);
        QString value;
        const bool found = selectValue(query, rowName, &value);
        if (!found && query.lastError().isValid()) {
            answered = false;
            qWarning("cannot read parameter row %s: %s", name,
                     qUtf8Printable(query.lastError().text()));
        }
        if (std::strcmp(name, kPasswordRow) == 0) {
            const QByteArray text = value.toLatin1();
            if (found && text.size() < kPasswordBytes)
                std::memcpy(record->password, text.constData(), static_cast<size_t>(text.size()) + 1);
            continue;
        }
        const ParamRow *row = findParamRow(rows, name);
        if (found) {
            readNumbers(value, row->positions);
        } else {
            qWarning("parameter row %s is missing", name);
            if (row->insertWhenMissing)
                insertRow(query, rowName, QString::fromLatin1(row->insertWhenMissing));
        }
    }

    for (int i = 5; i < kMachineOutputs; ++i)
        record->outputInitState[i] = record->outputInitState[4];
    applyLoadChecks(record, &Language);
    lastStation = applyRunFields(record);
    loadIoLabels(record->machineType);
    return answered;
}

void SystemParam::LoadCameraSerials(SystemParam *record, QSqlQuery &query)
{
    record->cameraCount = 0;
    for (int slot = 0; slot < kSerialRows; ++slot) {
        const QString name = QStringLiteral("serialNB%1").arg(slot);
        QString value;
        if (selectValue(query, name, &value)) {
            const QByteArray serial = value.toLatin1();
            if (serial.size() >= kMinSerialBytes && serial.size() <= kMaxSerialBytes) {
                std::memcpy(CameraSerials[slot], serial.constData(), static_cast<size_t>(serial.size()) + 1);
                ++record->cameraCount;
            }
        } else {
            std::strcpy(CameraSerials[slot], "0");
            insertRow(query, name, QStringLiteral("0"));
        }
    }
}

bool SystemParam::SaveToDb(SystemParam *record, QSqlQuery &query)
{
    // One transaction: a save either lands whole or leaves the stored
    // parameters as they were.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        qCritical("parameters not saved: %s", qUtf8Printable(query.lastError().text()));
        return false;
    }
    const std::vector<ParamRow> rows = paramRows(*record, Language);
    bool ok = true;
    for (const char *name : paramRowSaveOrder()) {
        const QString value = paramRowText(rows, *record, name);
        query.prepare(QStringLiteral("update sysparam set value=? where name=?"));
        query.addBindValue(value);
        query.addBindValue(QString::fromLatin1(name));
        if (!query.exec()) {
            qCritical("parameter row %s not saved: %s", name, qUtf8Printable(query.lastError().text()));
            ok = false;
            break;
        }
        if (query.numRowsAffected() == 0)
            qWarning("parameter row %s does not exist and cannot be saved", name);
    }
    if (!ok || !query.exec(QStringLiteral("COMMIT"))) {
        if (ok)
            qCritical("parameters not saved: %s", qUtf8Printable(query.lastError().text()));
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool SystemParam::SaveGroupIndex(SystemParam *record)
{
    QSaveFile file(QString::fromLatin1(kGroupIndexFile));
    const QByteArray text = QByteArray::number(record->paramGroup) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qCritical("parameter group %d not saved to %s", record->paramGroup, kGroupIndexFile);
        return false;
    }
    return true;
}
