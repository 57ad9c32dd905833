// Before any Qt header: GLib names struct members "signals", which Qt's
// keyword macro would rewrite.
#include <arv.h>

#include "fakegvcamera.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <cstring>

namespace {

const char kProgram[] = "arv-fake-gv-camera-0.8";
constexpr int kLockWaitMs = 240000;
constexpr int kStartWaitMs = 20000;
// Bootstrap registers of the fake camera: vendor and model names.
constexpr guint64 kVendorNameAddress = 0x48;
constexpr guint64 kModelNameAddress = 0x68;
constexpr guint32 kNameBytes = 32;
// GigE Vision bootstrap register of the heartbeat timeout (ms). A long one
// keeps the test in control of the camera while a loaded machine starves
// the test's heartbeat for seconds; a killed camera is still noticed at
// once, by its silence.
constexpr guint64 kHeartbeatTimeoutAddress = 0x938;
constexpr guint32 kPatientHeartbeatMs = 60000;

bool writeName(ArvDevice *device, guint64 address, const std::string &name)
{
    char field[kNameBytes] = {};
    std::strncpy(field, name.c_str(), kNameBytes - 1);
    return arv_device_write_memory(device, address, kNameBytes, field, nullptr);
}

}  // namespace

FakeGvCamera::FakeGvCamera(const QString &serial)
    : serial(serial),
      portLock(std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("mould-monitor-gvcp-loopback.lock"))))
{
    portLock->setStaleLockTime(0);
    portLock->tryLock(kLockWaitMs);
}

FakeGvCamera::~FakeGvCamera()
{
    kill();
}

bool FakeGvCamera::isInstalled()
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(kProgram)).isEmpty();
}

bool FakeGvCamera::start(const std::string &vendorName, const std::string &modelName)
{
    if (!portLock->isLocked())
        return false;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    // -i binds the loopback address only.
    process.start(QString::fromLatin1(kProgram),
                  {QStringLiteral("-i"), QString::fromLatin1(kAddress), QStringLiteral("-s"), serial});
    if (!process.waitForStarted())
        return false;
    return QTest::qWaitFor([&] { return isRunning() && brand(vendorName, modelName); }, kStartWaitMs);
}

bool FakeGvCamera::brand(const std::string &vendorName, const std::string &modelName)
{
    ArvDevice *device = arv_open_device(kAddress, nullptr);
    if (!device)
        return false;
    const bool written = writeName(device, kVendorNameAddress, vendorName)
                         && writeName(device, kModelNameAddress, modelName)
                         && arv_device_write_register(device, kHeartbeatTimeoutAddress, kPatientHeartbeatMs, nullptr);
    g_object_unref(device);
    return written;
}

void FakeGvCamera::kill()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

bool FakeGvCamera::isRunning() const
{
    return process.state() == QProcess::Running;
}
