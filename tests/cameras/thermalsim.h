/*
 * Runs the fake thermal camera as a child process, waits for it to print its ports, and then talks
 * to it over HTTP with the restc client. start launches it on the given address and reads the HTTP
 * and stream ports from its LISTENING line. endpoint and exportPorts hand those ports to the code
 * under test, as a ThermalEndpoint or through environment variables. request and its wrappers
 * drive the fake through its /sim/ paths: they set frames and lookup tables and read its state and
 * the log of requests it received. Every call but start and stop relies on the host and ports that
 * start recorded.
 */
#pragma once

#include "restc.h"
#include "cameras/thermal/thermalsession.h"
#include "workdir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

// The fake thermal camera (tools/thermal-sim) as a child process of the
// test on a free loopback port, stopped by the test that started it.
class ThermalSim
{
public:
    // Milliseconds allowed for each wait on the process: starting, reporting its ports, and each
    // of the two stop steps.
    static constexpr int kStartMs = 10000;

    ~ThermalSim() { stop(); }

    // false when it did not start and report its ports.
    bool start(const QStringList &arguments = QStringList(), const QString &address = QStringLiteral("127.0.0.1"))
    {
        // Kept as bytes because endpoint and request hand it on as a C string.
        host = address.toLatin1();
        // The simulator's error output goes straight to the test's own, while its standard output
        // is read below for the port line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QDir(binDir()).filePath(QStringLiteral("thermal-sim")),
                      QStringList{QStringLiteral("--address"), address} + arguments);
        if (!process.waitForStarted(kStartMs))
            return false;
        const QRegularExpression listening(QStringLiteral("LISTENING \\S+ http=(\\d+) stream=(\\d+)"));
        // Output is gathered across polls, because the LISTENING line may arrive in more than one
        // read.
        QByteArray out;
        // qWaitFor keeps processing events while it polls, so the process's output can come in; it
        // gives up after kStartMs and start then returns false.
        const bool reported = QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                const QRegularExpressionMatch match = listening.match(QString::fromLatin1(out));
                if (!match.hasMatch())
                    return false;
                httpPort = match.captured(1).toInt();
                streamPort = match.captured(2).toInt();
                return true;
            },
            kStartMs);
        return reported;
    }

    // Ends the process this test started, and only that one.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // A polite stop first; kill follows only if the process has not ended within kStartMs.
        process.terminate();
        if (!process.waitForFinished(kStartMs)) {
            process.kill();
            process.waitForFinished(kStartMs);
        }
    }

    ThermalEndpoint endpoint() const { return ThermalEndpoint{host, httpPort, streamPort}; }

    // The driver reads its ports from the environment.
    void exportPorts() const
    {
        // Ports are still 0 if start never succeeded.
        qputenv("MOULD_THERMAL_REST_HTTP_PORT", QByteArray::number(httpPort));
        qputenv("MOULD_THERMAL_REST_STREAM_PORT", QByteArray::number(streamPort));
    }

    // One request to the fake camera; its status, the reply in *reply.
    int request(const char *method, const QByteArray &path, const QByteArray &body = QByteArray(),
                QByteArray *reply = nullptr) const
    {
        restc_connection *c = restc_create_connection(host.constData(), httpPort);
        // One buffer carries the body out and the reply back, so it is grown to at least 65536
        // bytes; length starts as the body's size and afterwards is read as the reply's, clipped
        // to the buffer.
        QByteArray buffer = body;
        buffer.resize(qMax(body.size(), 1 << 16));
        int length = body.size();
        int status = RESTC_NOT_SENT;
        // Any method other than GET or PUT is sent as POST.
        if (qstrcmp(method, "GET") == 0)
            status = restc_get(c, path.constData(), nullptr, buffer.data(), buffer.size(), &length);
        else if (qstrcmp(method, "PUT") == 0)
            status = restc_put(c, path.constData(), nullptr, buffer.data(), buffer.size(), &length);
        else
            status = restc_post(c, path.constData(), nullptr, buffer.data(), buffer.size(), &length);
        restc_destroy_connection(c);
        if (reply)
            *reply = buffer.left(qMin(length, buffer.size()));
        return status;
    }

    bool put(const QByteArray &path, const QJsonValue &value) const
    {
        // Arrays and objects go as compact JSON; any other value is sent as true or false by
        // QJsonValue::toBool.
        const QByteArray text = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                : value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                : value.toBool() ? QByteArray("true")
                                                 : QByteArray("false");
        return request("PUT", path, text) == 200;
    }

    bool setFrame(const QJsonObject &frame) const { return put("/sim/frame", frame); }
    bool setLut(const QJsonArray &points) const { return put("/sim/lut", points); }

    // Every request outside /sim/ the camera was sent: {"method","path","body"}.
    QJsonArray requests() const
    {
        QByteArray reply;
        request("GET", "/sim/requests", QByteArray(), &reply);
        // A reply that is not a JSON array, or an empty one after a failed request, yields an
        // empty array.
        return QJsonDocument::fromJson(reply).array();
    }

    QJsonObject state() const
    {
        QByteArray reply;
        request("GET", "/sim/state", QByteArray(), &reply);
        return QJsonDocument::fromJson(reply).object();
    }

    // The status is ignored.
    void clearRequests() const { request("POST", "/sim/requests/clear"); }

    QByteArray host;
    int httpPort = 0;
    int streamPort = 0;

private:
    QProcess process;
};
