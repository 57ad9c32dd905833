/*
 * Keeps an NG hold on disk as one compact JSON object: save replaces the file atomically, and
 * clear deletes it. load checks every field and falls back to the widest hold, the cavity of every
 * camera, whenever the file cannot be trusted. storedKind reads only the kind, without logging.
 */
#include "control/ngholdrecord.h"

#include "base/atomicfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr char kPosition[] = "position";
constexpr char kKind[] = "kind";
constexpr char kStation[] = "station";
constexpr char kNgCameras[] = "ngCameras";
constexpr char kCause[] = "cause";
constexpr char kSince[] = "since";
// Positions run 0..7; kEveryCamera is the eight-bit camera mask, and position 1 is the cavity
// position used for a damaged file.
constexpr int kPositions = 8;
constexpr quint32 kEveryCamera = 0xFF;
constexpr int kCavityPosition = 1;

bool validInt(const QJsonValue &value, int low, int high)
{
    // A missing key or a string is not a double, so it fails; 3.5 passes the range test but fails
    // the floor test.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range first: a number beyond int has no int to compare with.
    return number >= low && number <= high && number == std::floor(number);
}

}  // namespace

QByteArray NgHoldRecord::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String(kPosition), position);
    object.insert(QLatin1String(kKind), kind);
    object.insert(QLatin1String(kStation), station);
    // Only camera bits 0..7 are stored, matching the 0..255 range that load accepts.
    object.insert(QLatin1String(kNgCameras), static_cast<int>(ngCameras & kEveryCamera));
    object.insert(QLatin1String(kCause), static_cast<int>(cause));
    object.insert(QLatin1String(kSince), since.toString(Qt::ISODateWithMs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool NgHoldRecord::save(const QString &path) const
{
    if (writeFileAtomically(path, toJson()))
        return true;
    qCritical("NG hold: %s could not be written; a restart now would not restore the hold", qUtf8Printable(path));
    return false;
}

bool NgHoldRecord::clear(const QString &path)
{
    // A file that is already missing counts as cleared.
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    qCritical("NG hold: %s could not be removed; the next start will hold the machine again", qUtf8Printable(path));
    return false;
}

NgHoldRecord::State NgHoldRecord::load(NgHoldRecord *record, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return State::None;
    *record = NgHoldRecord();
    record->position = kCavityPosition;
    record->ngCameras = kEveryCamera;
    const auto damaged = [&](const char *what) {
        qCritical("NG hold: %s is damaged (%s); the cavity of every camera is held", qUtf8Printable(path), what);
        return State::Damaged;
    };
    // A file that exists but cannot be opened is Damaged, not None, because its existence shows
    // that a hold was in force.
    if (!file.open(QIODevice::ReadOnly))
        return damaged(qPrintable(file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return damaged("not a JSON object");
    const QJsonObject object = document.object();
    const QJsonValue position = object.value(QLatin1String(kPosition));
    const QJsonValue kind = object.value(QLatin1String(kKind));
    const QJsonValue station = object.value(QLatin1String(kStation));
    const QJsonValue cameras = object.value(QLatin1String(kNgCameras));
    // Any bad field damages the whole record: position 9, kind 2 or ngCameras 256 all return
    // Damaged.
    if (!validInt(position, 0, kPositions - 1) || !validInt(kind, 0, 1) || !validInt(station, 0, 1)
        || !validInt(cameras, 0, static_cast<int>(kEveryCamera)))
        return damaged("a field is missing or out of range");
    record->position = position.toInt();
    record->kind = kind.toInt();
    record->station = station.toInt();
    record->ngCameras = static_cast<quint32>(cameras.toInt());
    // Files from before the cause was stored held for NG cameras.
    const QJsonValue cause = object.value(QLatin1String(kCause));
    // A missing or out-of-range cause, 2 for example, is read as NgCameras instead of damaging the
    // record.
    record->cause = validInt(cause, 0, 1) ? static_cast<Cause>(cause.toInt()) : Cause::NgCameras;
    // since is not checked; an unparseable time only leaves an invalid QDateTime.
    record->since = QDateTime::fromString(object.value(QLatin1String(kSince)).toString(), Qt::ISODateWithMs);
    return State::Held;
}

std::optional<int> NgHoldRecord::storedKind(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    constexpr int kProductKind = 0;
    constexpr int kCavityKind = 1;
    // Invalid JSON yields an empty object, so kind is undefined and is read as a cavity hold, as
    // is an unopenable file.
    const QJsonValue kind = file.open(QIODevice::ReadOnly)
                                ? QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(kKind))
                                : QJsonValue();
    // Only 0 or 1 is returned as stored; any other value is read as the cavity kind.
    return validInt(kind, kProductKind, kCavityKind) ? kind.toInt() : kCavityKind;
}
