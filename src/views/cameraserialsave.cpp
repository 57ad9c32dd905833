#include "cameraserialsave.h"

#include "cameraserials.h"
#include "camerainterface.h"
#include "parametermanager.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

namespace {

constexpr char kNoSerial[] = "0";

void storeSlot(int slot, const QByteArray &serial)
{
    const int length = qMin(serial.size(), kCameraSerialBytes - 1);
    std::memset(CameraSerials[slot], 0, kCameraSerialBytes);
    std::memcpy(CameraSerials[slot], serial.constData(), static_cast<size_t>(length));
}

}  // namespace

void saveCameraSerials(bool reset, const QList<CameraInterface *> &opened,
                       const std::function<void(const QString &)> &record)
{
    for (int slot = 0; slot < kSerialSlots; ++slot)
        storeSlot(slot, QByteArray(kNoSerial));
    if (!reset) {
        for (int slot = 0; slot < qMin(int(kSerialSlots), opened.size()); ++slot) {
            if (opened.at(slot))
                storeSlot(slot, opened.at(slot)->serial().toLatin1());
        }
    }

    QSqlQuery query(ParameterManager::GetInstance()->serialQuery());
    for (int slot = 0; slot < kSerialSlots; ++slot) {
        const QString serial = QString::fromLatin1(CameraSerials[slot]);
        // Bound values: a serial is device text and never part of a statement.
        query.prepare(QStringLiteral("update sysparam set value=? where name=?"));
        query.addBindValue(serial);
        query.addBindValue(QStringLiteral("serialNB%1").arg(slot));
        if (!query.exec())
            qWarning("camera serial %d not stored: %s", slot, qUtf8Printable(query.lastError().text()));
        if (!reset && slot < opened.size() && record)
            record(QStringLiteral("Save SN %1: %2").arg(slot + 1).arg(serial));
    }
}
