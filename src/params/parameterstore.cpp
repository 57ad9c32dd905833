// Loading and saving the system-parameter record in table `sysparam`.
#include "base/atomicfile.h"
#include "params/cameraserials.h"
#include "params/namevaluetable.h"
#include "params/paramlimits.h"
#include "params/paramrows.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QFile>
#include <QTextStream>

#include <cstring>

namespace {

constexpr char kGroupIndexFile[] = "sysadd.txt";
constexpr char kParamTable[] = "sysparam";
constexpr int kMinSerialBytes = 9;
constexpr int kMaxSerialBytes = 99;

// The factory value of the field `field` of `record` points to; fields kept
// outside the record (the interface language) have 0.
int32_t factoryValueOf(const SystemParam &record, const int32_t *field)
{
    static const SystemParam factory = makeFactorySystemParam();
    const auto *base = reinterpret_cast<const char *>(&record);
    const auto *at = reinterpret_cast<const char *>(field);
    if (at < base || at >= base + sizeof record)
        return 0;
    return *reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(&factory) + (at - base));
}

// Numbers are read as a text stream reads integers (a leading 0x is hex, a
// leading 0 octal). A row that ends early reads 0 for what is missing. A
// token that is no number marks the row damaged: from it on the fields take
// their factory values rather than 0, which for the output levels would
// invert every output. False for a damaged row.
bool readNumbers(const QString &text, const std::vector<ParamRowSlot> &positions, const SystemParam &record)
{
    QString copy = text;
    QTextStream in(&copy, QIODevice::ReadOnly);
    bool ended = false;
    bool damaged = false;
    for (const ParamRowSlot &position : positions) {
        int value = 0;
        if (damaged) {
            value = factoryValueOf(record, position.load);
        } else if (!ended) {
            in >> value;
            if (in.status() == QTextStream::ReadCorruptData) {
                damaged = true;
                value = factoryValueOf(record, position.load);
            } else if (in.status() != QTextStream::Ok) {
                ended = true;
                value = 0;
            }
        }
        *position.load = value;
    }
    return !damaged;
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
    if (!writeFileAtomically(QString::fromLatin1(kGroupIndexFile), QByteArrayLiteral("0")))
        qWarning("cannot create %s", kGroupIndexFile);
}

}  // namespace

ParamLoadResult SystemParam::LoadFromDb(SystemParam *record, QSqlQuery &query)
{
    readGroupIndex(record);

    ParamLoadResult result;
    result.readable = true;
    NameValueTable table(query, QString::fromLatin1(kParamTable));
    const std::vector<ParamRow> rows = paramRows(*record, result.language);
    for (const char *name : paramRowLoadOrder()) {
        bool failed = false;
        const std::optional<QString> value = table.value(QString::fromLatin1(name), &failed);
        if (failed) {
            // Nothing more can be read; the record keeps its defaults for
            // the rest and no row is written into a damaged file.
            result.readable = false;
            break;
        }
        if (std::strcmp(name, kPasswordRow) == 0) {
            const QByteArray text = value.value_or(QString()).toLatin1();
            if (value && text.size() < kPasswordBytes)
                std::memcpy(record->password, text.constData(), static_cast<size_t>(text.size()) + 1);
            continue;
        }
        const ParamRow *row = findParamRow(rows, name);
        if (value) {
            if (!readNumbers(*value, row->positions, *record)) {
                qCritical("PARAM.db: parameter row %s is damaged (\"%s\"); its fields from the first bad number on "
                          "run with their factory values, the stored row is kept until the settings are saved",
                          name, qUtf8Printable(value->left(200)));
                result.damagedRows << QString::fromLatin1(name);
            }
        } else {
            // Its fields run with their defaults; the row is written by the
            // next save of the settings, never behind the operator's back.
            qCritical("PARAM.db: parameter row %s is missing; its fields run with their defaults, nothing is "
                      "written until the settings are saved",
                      name);
            result.missingRows << QString::fromLatin1(name);
        }
    }

    for (int i = 5; i < kMachineOutputs; ++i)
        record->outputInitState[i] = record->outputInitState[4];
    applyLoadChecks(record, &result.language);
    for (const ParamOutOfRange &held : holdToPageRanges(record)) {
        qCritical("PARAM.db: %s is outside what its settings page allows; the stored row is kept until the "
                  "settings are saved", qUtf8Printable(describe(held)));
        result.outOfRange << describe(held);
    }
    const RunFields run = applyRunFields(record);
    result.detectCount = run.detectCount;
    result.station = run.station;

    if (!result.readable)
        qCritical("PARAM.db cannot be read; running with default parameters and writing nothing into it");
    return result;
}

CameraSerialLoad SystemParam::LoadCameraSerials(SystemParam *record, QSqlQuery &query)
{
    CameraSerialLoad result;
    result.readable = true;
    record->cameraCount = 0;
    NameValueTable table(query, QString::fromLatin1(kParamTable));
    for (int slot = 0; slot < kSerialSlots; ++slot) {
        const QString name = QStringLiteral("serialNB%1").arg(slot);
        bool failed = false;
        const std::optional<QString> value = table.value(name, &failed);
        if (failed) {
            result.readable = false;
            break;
        }
        if (value) {
            const QByteArray serial = value->toLatin1();
            if (serial.size() >= kMinSerialBytes && serial.size() <= kMaxSerialBytes) {
                std::memcpy(result.serials.text[slot], serial.constData(), static_cast<size_t>(serial.size()) + 1);
                ++record->cameraCount;
            }
        } else {
            // No camera bound to the slot; the row is written when the
            // camera order is saved.
            qCritical("PARAM.db: camera serial row %s is missing; the slot has no camera until the camera order "
                      "is saved",
                      qUtf8Printable(name));
            std::strcpy(result.serials.text[slot], "0");
            result.missingRows << name;
        }
    }
    if (!result.readable)
        qCritical("the camera serials cannot be read; the saved camera order is not used");
    return result;
}

bool SystemParam::SaveToDb(SystemParam *record, QSqlQuery &query)
{
    return SaveToDb(record, query, Language);
}

bool SystemParam::SaveToDb(SystemParam *record, QSqlQuery &query, int language)
{
    // One transaction: a save either lands whole or leaves the stored
    // parameters as they were.
    ScopedTransaction transaction(query);
    if (!transaction.begun()) {
        qCritical("parameters not saved");
        return false;
    }
    NameValueTable table(query, QString::fromLatin1(kParamTable));
    const std::vector<ParamRow> rows = paramRows(*record, language);
    for (const char *name : paramRowSaveOrder()) {
        // A row that has gone missing is written anew rather than skipped,
        // so a save never reports success for a value it did not store.
        if (!table.write(QString::fromLatin1(name), paramRowText(rows, *record, name))) {
            qCritical("parameter row %s not saved; nothing saved", name);
            return false;
        }
    }
    if (!transaction.commit()) {
        qCritical("parameters not saved");
        return false;
    }
    return true;
}

bool SystemParam::SaveGroupIndex(SystemParam *record)
{
    const QByteArray text = QByteArray::number(record->paramGroup) + '\n';
    if (!writeFileAtomically(QString::fromLatin1(kGroupIndexFile), text)) {
        qCritical("parameter group %d not saved to %s", record->paramGroup, kGroupIndexFile);
        return false;
    }
    return true;
}
