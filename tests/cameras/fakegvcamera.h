#pragma once

#include <QLockFile>
#include <QProcess>
#include <QString>

#include <memory>
#include <string>

// Aravis's network fake camera (arv-fake-gv-camera-0.8) serving one GigE
// Vision camera on 127.0.0.1, started and stopped by the test that owns it.
// Tests of all programs on this machine share the loopback GVCP port, so the
// object holds a lock file for its whole life.
class FakeGvCamera
{
public:
    static constexpr const char *kAddress = "127.0.0.1";

    explicit FakeGvCamera(const QString &serial);
    ~FakeGvCamera();

    static bool isInstalled();

    // Waits until this object holds the loopback port's lock and no camera
    // answers on the port any more (one another test program started, or
    // left behind); false when it is still taken after a few minutes.
    bool claimLoopback();

    // Starts the camera and waits until it answers; the camera then reports
    // this maker and model (written into its bootstrap registers) and waits
    // a minute for a missed heartbeat before it drops its controller.
    bool start(const std::string &vendorName, const std::string &modelName);
    // Kills the process this object started (no other), as a pulled cable.
    void kill();
    bool isRunning() const;

private:
    // A GigE Vision discovery sent to the loopback port is answered.
    static bool answersOnLoopback();
    bool brand(const std::string &vendorName, const std::string &modelName);

    QString serial;
    std::unique_ptr<QLockFile> portLock;
    QProcess process;
};
