/*
 * Drives one thermal camera through short-lived RestConnection objects, one per request, which
 * request() builds from the stored endpoint. The constructor sets the library-wide credentials and
 * probes the frame size. The measuring calls are thin wrappers around request paths. The raw
 * stream is created, started, stopped and destroyed through streamsdk. buildTemperatureLut chains
 * three reads, the interpolation and a radiometric correction into the table, and leaves it
 * invalid at any failure.
 */
#include "cameras/thermal/thermalsession.h"

#include "machineenv.h"
#include "radiometry.h"
#include "restc.h"
#include "cameras/thermal/restconnection.h"
#include "streamsdk.h"

#include <QDebug>

namespace {

constexpr double kZeroCelsiusInKelvin = 273.15;
// Fixed arguments of the radiometric correction: no external optics.
constexpr float kOpticsTransmission = 1.0f;
constexpr float kOpticsKelvin = 293.15f;
const char *const kRawStreamPath = "/video/raw";

// The trailing return covers a value outside the enum, which the switch does not handle.
const char *objectKind(ThermalSession::ObjectType type)
{
    switch (type) {
    case ThermalSession::PointObject:
        return "points/";
    case ThermalSession::RegionObject:
        return "regions/";
    case ThermalSession::LineObject:
        return "lines/";
    }
    return "points/";
}

// A member of an instrument settings object as a float, when it is a number.
bool numberOf(const Json::Value &object, const char *key, float *value)
{
    // Anything but an object with a numeric member leaves *value unchanged and returns false.
    if (!object.isObject() || !object[key].isNumeric())
        return false;
    *value = object[key].asFloat();
    return true;
}

}  // namespace

ThermalEndpoint ThermalEndpoint::withInstalledPorts(const QByteArray &address)
{
    return ThermalEndpoint{address, MachineEnv::thermalRestHttpPort(), MachineEnv::thermalRestStreamPort()};
}

ThermalSession::ThermalSession(const ThermalEndpoint &endpoint, const QByteArray &user,
                               const QByteArray &password)
    : where(endpoint), user(user), password(password)
{
    RestConnection::setAuthorization(user, password);
    Json::Value reply;
    // The short probe timeout keeps an absent camera from stalling construction; without a 200,
    // width and height stay 0.
    if (!RestConnection::answered(request(kProbeTimeoutMs)->get("/sensor/dimension", &reply)))
        return;
    if (reply.isObject() && reply["w"].isIntegral() && reply["h"].isIntegral()) {
        frameWidth = reply["w"].asInt();
        frameHeight = reply["h"].asInt();
    } else {
        qWarning("thermal camera %s: its frame size is not two integers", where.address.constData());
    }
}

ThermalSession::~ThermalSession()
{
    stopStream();
}

// A new connection is made for every request; the timeout is set only when positive, otherwise the
// connection keeps restc's own setting.
std::unique_ptr<RestConnection> ThermalSession::request(int timeoutMs) const
{
    auto connection = std::make_unique<RestConnection>(where.address, where.httpPort);
    if (timeoutMs > 0)
        connection->setTimeout(timeoutMs);
    return connection;
}

bool ThermalSession::checkBootId()
{
    return RestConnection::answered(request(kProbeTimeoutMs)->get("/admin/boot-id", nullptr));
}

int ThermalSession::getInstrumentConfig(Json::Value *reply)
{
    return request()->get("/isp/instrument/jconfig", reply);
}

int ThermalSession::putInstrumentConfig(const Json::Value &body)
{
    return request()->put("/isp/instrument/jconfig", body, nullptr);
}

QByteArray ThermalSession::objectPath(ObjectType type, const QString &label)
{
    // For example, PointObject and "P1" give "/isp/instrument/objects/points/P1"; the label's
    // UTF-8 bytes are appended as they are.
    return QByteArray("/isp/instrument/objects/") + objectKind(type) + label.toUtf8();
}

int ThermalSession::getObjectValue(Json::Value *reply, ObjectType type, const QString &label)
{
    return request()->get((objectPath(type, label) + "?value").constData(), reply);
}

int ThermalSession::putMeasureObject(const Json::Value &body, ObjectType type)
{
    // A body that is not an object is treated as having no label rather than being indexed.
    const Json::Value &label = body.isObject() ? body["label"] : Json::Value::nullSingleton();
    if (!label.isString() || label.asString().empty())
        return kNoLabel;
    return request()->put(objectPath(type, QString::fromStdString(label.asString())).constData(), body, nullptr);
}

int ThermalSession::setCaliMode(bool manual)
{
    RestConnection::setAuthorization(QByteArray(), QByteArray());
    // The body is a bare JSON string, "manual" or "auto".
    return request()->put("/sensor/cali-mode", Json::Value(manual ? "manual" : "auto"), nullptr);
}

int ThermalSession::calibrate()
{
    // A default Json::Value is null, so the POST body is the JSON text of null.
    return request()->post("/sensor/cali", Json::Value(), nullptr);
}

void ThermalSession::startStream(void (*callback)(int, const streamsdk_frame *, void *), void *camera)
{
    if (stream)
        return;
    // stream is reset on failure, so isStreaming stays false and a later call can try again.
    if (streamsdk_create_stream(where.address.constData(), where.streamPort, &stream) != 0) {
        stream = nullptr;
        qWarning("thermal camera %s: no raw stream can be made", where.address.constData());
        return;
    }
    Json::Value reply;
    int packetBytes = 0;
    // packetBytes stays 0 when the camera does not state an integral max-packet-size.
    if (RestConnection::answered(request()->get("/stream/video/raw", &reply)) && reply.isObject()
        && reply["max-packet-size"].isIntegral())
        packetBytes = reply["max-packet-size"].asInt();
    streamsdk_start_stream(stream, kRawStreamPath, packetBytes, callback, camera);
}

void ThermalSession::stopStream()
{
    if (!stream)
        return;
    streamsdk_stop_stream(stream);
    streamsdk_destroy_stream(stream);
    // Cleared so that a second stop, and the destructor after an explicit stop, do nothing.
    stream = nullptr;
}

bool ThermalSession::buildTemperatureLut()
{
    // Invalid from the start, so every early return below leaves the table invalid.
    lut.valid = false;
    const char *address = where.address.constData();
    Json::Value number;
    if (!RestConnection::answered(request()->get("/sensor/lut", &number)) || !number.isIntegral()) {
        qWarning("thermal camera %s: no active temperature table number; pixel temperatures unknown", address);
        return false;
    }
    // For example, active table number 3 gives "/sensor/luts/3?list".
    const QByteArray listPath = "/sensor/luts/" + QByteArray::number(qint64(number.asInt64())) + "?list";
    Json::Value points;
    if (!RestConnection::answered(request()->get(listPath.constData(), &points))) {
        qWarning("thermal camera %s: no temperature table; pixel temperatures unknown", address);
        return false;
    }
    QString problem;
    if (!interpolateLutPoints(points, &lut, &problem)) {
        qWarning("thermal camera %s: %s; pixel temperatures unknown", address, qPrintable(problem));
        return false;
    }

    Json::Value settings;
    float rh = 0, distance = 0, ambient = 0, reflected = 0, emissivity = 0;
    // All five settings must be numbers; one missing refuses the whole table, which the
    // interpolation had already marked valid.
    if (!RestConnection::answered(getInstrumentConfig(&settings)) || !numberOf(settings, "rh", &rh)
        || !numberOf(settings, "distance", &distance) || !numberOf(settings, "ambient-t", &ambient)
        || !numberOf(settings, "reflect-t", &reflected) || !numberOf(settings, "emissivity", &emissivity)) {
        qWarning("thermal camera %s: instrument settings unreadable; pixel temperatures unknown", address);
        lut.valid = false;
        return false;
    }
    // The correction takes temperatures in Kelvin, so the table is shifted in place (25 °C becomes
    // 298.15 K), corrected over every raw value 0..65535, and shifted back even when the
    // correction fails.
    for (float &entry : lut.celsius)
        entry = float(entry + kZeroCelsiusInKelvin);
    const int corrected = CalculateFromFactoryLUT(emissivity, float(reflected + kZeroCelsiusInKelvin),
                                                  float(ambient + kZeroCelsiusInKelvin), distance, rh,
                                                  kOpticsTransmission, kOpticsKelvin, lut.celsius.data(), 0,
                                                  TemperatureLut::kEntries - 1);
    for (float &entry : lut.celsius)
        entry = float(entry - kZeroCelsiusInKelvin);
    // A refusal marks the table invalid even though its entries are filled.
    if (corrected != RADIOMETRY_OK) {
        qWarning("thermal camera %s: the radiometric correction refused emissivity %g; pixel temperatures unknown",
                 address, double(emissivity));
        lut.valid = false;
        return false;
    }
    return true;
}
