// Before any Qt header: GLib names struct members "signals", which Qt's
// keyword macro would rewrite.
#include <arv.h>

#include "fakegvcamera.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <cstring>

namespace {

const char kProgram[] = "arv-fake-gv-camera-0.8";
// CTest runs one suite's network camera tests one at a time; this waits
// for another copy of the suite beside it, and gives up (the test skips)
// well inside CTest's timeout.
constexpr int kLockWaitMs = 120000;
constexpr int kStartWaitMs = 20000;
// Above the monitor's camera threads (nice -5).
constexpr int kCameraNice = -10;
// GigE Vision's control port, and a discovery command asking for an answer
// (magic 0x42, flag "acknowledge", command 2, no payload, request 1).
constexpr quint16 kGvcpPort = 3956;
const char kDiscovery[] = {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
constexpr int kDiscoveryAnswerMs = 500;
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
}

FakeGvCamera::~FakeGvCamera()
{
    kill();
}

bool FakeGvCamera::isInstalled()
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(kProgram)).isEmpty();
}

bool FakeGvCamera::claimLoopback()
{
    const QDeadlineTimer deadline(kLockWaitMs);
    if (!portLock->isLocked() && !portLock->tryLock(kLockWaitMs))
        return false;
    while (answersOnLoopback()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(kDiscoveryAnswerMs);
    }
    return true;
}

bool FakeGvCamera::answersOnLoopback()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QString::fromLatin1(kAddress)), 0))
        return false;
    socket.writeDatagram(kDiscovery, sizeof kDiscovery, QHostAddress(QString::fromLatin1(kAddress)), kGvcpPort);
    return socket.waitForReadyRead(kDiscoveryAnswerMs);
}

bool FakeGvCamera::start(const std::string &vendorName, const std::string &modelName)
{
    if (!portLock->isLocked())
        return false;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    // -i binds the loopback address only.
    QStringList arguments{QString::fromLatin1(kProgram), QStringLiteral("-i"), QString::fromLatin1(kAddress),
                          QStringLiteral("-s"), serial};
    // The camera stands for hardware that answers from its own silicon: a
    // loaded test machine must not starve it behind the monitors' camera
    // threads, or its silence is taken for a lost link. Without the
    // privilege `nice` says so and runs it as it is.
    const QString nice = QStandardPaths::findExecutable(QStringLiteral("nice"));
    if (!nice.isEmpty())
        arguments = QStringList{nice, QStringLiteral("-n"), QString::number(kCameraNice)} + arguments;
    // The camera dies with the test program: one left behind by a test that
    // was killed would hold the port for every later one.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!setpriv.isEmpty())
        arguments = QStringList{setpriv, QStringLiteral("--pdeathsig"), QStringLiteral("KILL")} + arguments;
    process.start(arguments.takeFirst(), arguments);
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
