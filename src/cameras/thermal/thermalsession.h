#pragma once

#include "cameras/thermal/temperaturelut.h"

#include <QByteArray>
#include <QString>

#include <json/json.h>

#include <memory>

struct streamsdk_stream;
struct streamsdk_frame;

// Where one thermal REST camera answers: its address, the HTTP port of its
// requests and the port of its raw frame stream.
struct ThermalEndpoint {
    QByteArray address;
    int httpPort = 0;
    int streamPort = 0;

    // The address with the ports of the installation (MachineEnv).
    static ThermalEndpoint withInstalledPorts(const QByteArray &address);
};

// The link to one thermal REST camera: its request set over HTTP with JSON
// bodies, its raw frame stream, and the table that turns a raw value into
// degrees Celsius. Requests run on the caller's thread (the interface
// thread); the stream calls back on a thread of its own.
//
// Every request returns the HTTP status, or a value below 100 when no
// reply came (see RestConnection).
class ThermalSession
{
public:
    enum ObjectType { PointObject = 0, RegionObject = 1, LineObject = 2 };

    // Construction and checkBootId give an absent camera this long each.
    static constexpr int kProbeTimeoutMs = 500;
    // The status of an object write that had no label to address.
    static constexpr int kNoLabel = 404;

    // Asks the camera for its frame size (width and height stay 0 when it
    // does not say).
    ThermalSession(const ThermalEndpoint &endpoint, const QByteArray &user = QByteArray(),
                   const QByteArray &password = QByteArray());
    ~ThermalSession();
    ThermalSession(const ThermalSession &) = delete;
    ThermalSession &operator=(const ThermalSession &) = delete;

    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    const ThermalEndpoint &endpoint() const { return where; }

    // true when the camera answers its boot id with 200.
    bool checkBootId();
    int getInstrumentConfig(Json::Value *reply);
    int putInstrumentConfig(const Json::Value &body);
    // The measured values of the object `label` of this type.
    int getObjectValue(Json::Value *reply, ObjectType type, const QString &label);
    // Writes the object named by body's "label"; kNoLabel without a
    // request when the label is missing, empty or not a string.
    int putMeasureObject(const Json::Value &body, ObjectType type);
    int setCaliMode(bool manual);
    int calibrate();

    // Starts the raw stream once; frames go to callback(status, frame,
    // camera) on the stream's thread.
    void startStream(void (*callback)(int, const streamsdk_frame *, void *), void *camera);
    // Stops the stream and waits until no callback runs.
    void stopStream();
    bool isStreaming() const { return stream != nullptr; }

    // Reads the camera's active point list and its instrument settings and
    // builds the temperature table, corrected for emissivity, reflected and
    // ambient temperature, distance and humidity. false leaves the table
    // invalid (a line says why).
    bool buildTemperatureLut();
    const TemperatureLut &temperatureLut() const { return lut; }

    // The request path of an object, e.g. "/isp/instrument/objects/regions/R3".
    static QByteArray objectPath(ObjectType type, const QString &label);

private:
    std::unique_ptr<class RestConnection> request(int timeoutMs = 0) const;

    const ThermalEndpoint where;
    const QByteArray user;
    const QByteArray password;
    int frameWidth = 0;
    int frameHeight = 0;
    TemperatureLut lut;
    streamsdk_stream *stream = nullptr;
};
