#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

// What the fake thermal camera knows and answers, without any IO: its
// frame, its temperature table, its instrument settings and measurement
// objects, and the log of every request it was sent.
class SimCamera
{
public:
    struct Reply {
        int status = 200;
        QByteArray body;  // JSON text
    };

    SimCamera(int width, int height, const QJsonArray &lutPoints);

    // One HTTP request; every request outside /sim/ is logged.
    Reply handle(const QByteArray &method, const QByteArray &target, const QByteArray &body);

    // The frame the stream sends now (its own size may differ from the
    // dimension the camera states, to try a client).
    int frameWidth() const { return streamWidth; }
    int frameHeight() const { return streamHeight; }
    const QVector<quint16> &frame() const { return pixels; }
    bool streaming() const { return streamOn; }
    bool muted() const { return mute; }

    // Degrees Celsius of a raw value by the camera's own point list.
    double celsiusOf(quint16 raw) const;

private:
    Reply handleControl(const QByteArray &method, const QByteArray &path, const QByteArray &body);
    Reply objectValue(const QByteArray &kind, const QString &label) const;
    Reply putObject(const QByteArray &kind, const QString &label, const QByteArray &body);
    void fillGradient();

    int width;
    int height;
    int streamWidth;
    int streamHeight;
    QVector<quint16> pixels;
    QJsonArray points;
    QJsonObject instrument;
    QByteArray calibrationMode = "auto";
    int calibrations = 0;
    QMap<QByteArray, QJsonObject> objects;  // "regions/R3" -> body
    QJsonArray requests;
    bool streamOn = true;
    bool mute = false;
};
