/*
 * Stores the camera order. orderedCameraSerials puts each position's serial into the slot that the
 * order array names. saveCameraSerials copies that table into CameraSerials, then writes each slot
 * as a "serialNB<slot>" row to two databases. Only the write to the parameter database decides the
 * result.
 */
#include "views/cameraserialsave.h"

#include "params/namevaluetable.h"
#include "params/parametermanager.h"

#include <QSqlQuery>

#include <cstring>

namespace {

constexpr char kNoSerial[] = "0";
constexpr char kTable[] = "sysparam";

// Truncates the serial to kCameraSerialBytes - 1 bytes and zero-fills the rest, so each slot stays
// NUL-terminated for fromLatin1.
void storeSlot(CameraSerialTable &table, int slot, const QByteArray &serial)
{
    const int length = qMin(serial.size(), kCameraSerialBytes - 1);
    std::memset(table.text[slot], 0, kCameraSerialBytes);
    std::memcpy(table.text[slot], serial.constData(), static_cast<size_t>(length));
}

bool writeRows(QSqlQuery &query, const CameraSerialTable &table, const char *file)
{
    // All rows are written in one transaction. Returning early on a failed row skips the commit.
    ScopedTransaction transaction(query);
    if (!transaction.begun()) {
        qWarning("camera serials: %s cannot be written", file);
        return false;
    }
    NameValueTable rows(query, QString::fromLatin1(kTable));
    for (int slot = 0; slot < kSerialSlots; ++slot) {
        if (!rows.write(QStringLiteral("serialNB%1").arg(slot), QString::fromLatin1(table.text[slot]))) {
            qWarning("camera serials: row %d of %s not written: %s", slot, file, qUtf8Printable(rows.lastError()));
            return false;
        }
    }
    return transaction.commit();
}

}  // namespace

CameraSerialTable orderedCameraSerials(bool reset, const QStringList &serialsByPosition,
                                       const int order[kSerialSlots])
{
    CameraSerialTable table;
    // Every slot starts as "0", so a slot that no position names, and every slot on reset, reads
    // as no serial.
    for (int slot = 0; slot < kSerialSlots; ++slot)
        storeSlot(table, slot, QByteArray(kNoSerial));
    if (reset)
        return table;
    // Positions past kSerialSlots are ignored. A slot named by two positions keeps the later
    // position's serial.
    for (int c = 0; c < qMin(int(kSerialSlots), serialsByPosition.size()); ++c) {
        const int slot = order[c];
        if (slot < 0 || slot >= kSerialSlots) {
            qWarning("camera order: position %d names slot %d; kept out", c + 1, slot);
            continue;
        }
        storeSlot(table, slot, serialsByPosition.at(c).toLatin1());
    }
    return table;
}

bool saveCameraSerials(bool reset, const QStringList &serialsByPosition,
                       const std::function<void(const QString &)> &record)
{
    const CameraSerialTable table = orderedCameraSerials(reset, serialsByPosition, CameraOrder);
    std::memcpy(CameraSerials, table.text, sizeof CameraSerials);
    ParameterManager *manager = ParameterManager::GetInstance();
    const bool stored = writeRows(manager->paramQuery(), table, "PARAM.db");
    // The result of this mirror write is ignored.
    writeRows(manager->serialQuery(), table, "SN.db");
    if (record) {
        // Each record line reads slot i of the table, not the slot that position i was stored
        // into.
        for (int i = 0; i < qMin(int(kSerialSlots), serialsByPosition.size()); ++i)
            record(QStringLiteral("Save SN %1: %2").arg(i + 1).arg(QString::fromLatin1(table.text[i])));
    }
    return stored;
}
