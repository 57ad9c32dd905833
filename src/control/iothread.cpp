#include "iothread.h"

#include "iosharedwords.h"
#include "threadschedule.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSerialPort>

namespace {

constexpr qint64 kHeartbeatModulo = 1000000000;
// A port that stays missing is mentioned again after this many attempts, so
// the log shows it is still being tried without a line every few seconds.
constexpr int kOpenFailureReminderEvery = 20;
// Noise on the line is summed up at most this often.
constexpr qint64 kDropReportIntervalMs = 1000;
// A real-time thread that never slept would take its core from everything
// else; every pause lasts at least this long.
constexpr int kShortestPauseMs = 1;
// Frames that cannot leave (nobody reads the line) are discarded past this
// backlog instead of piling up for ever.
constexpr qint64 kMaxPendingWriteBytes = 1024;

bool isPortFailure(QSerialPort::SerialPortError error)
{
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

// The system's text alone can mislead: a hung-up line reads as end of file
// and leaves an older errno behind.
QString failureText(const QSerialPort &port)
{
    const char *kind = "port error";
    switch (port.error()) {
    case QSerialPort::ResourceError:
        kind = "device gone";
        break;
    case QSerialPort::ReadError:
        kind = "read failed";
        break;
    case QSerialPort::WriteError:
        kind = "write failed";
        break;
    default:
        break;
    }
    return QStringLiteral("%1; system: %2").arg(QLatin1String(kind), port.errorString());
}

}  // namespace

IOThread::IOThread(const IoLinkSettings &linkSettings, IoSharedWords *sharedWords, QObject *parent)
    : QThread(parent)
    , settings(linkSettings)
    , words(sharedWords)
{
}

IOThread::~IOThread()
{
    stop();
}

qint32 IOThread::heartbeatNow()
{
    return static_cast<qint32>(QDateTime::currentSecsSinceEpoch() % kHeartbeatModulo);
}

void IOThread::stop()
{
    {
        QMutexLocker lock(&pauseMutex);
        stopRequested.store(true, std::memory_order_relaxed);
    }
    wakeUp.wakeAll();
    wait();
}

void IOThread::wake()
{
    QMutexLocker lock(&pauseMutex);
    wakeUp.wakeAll();
}

bool IOThread::waitForEcho(quint32 rawOutputs, int timeoutMs)
{
    constexpr int kEchoPollMs = 1;
    const quint32 wanted = rawOutputs & kIoWordMask;
    const quint64 before = echoCount.load(std::memory_order_acquire);
    QElapsedTimer waited;
    waited.start();
    wake();
    do {
        if (echoCount.load(std::memory_order_acquire) != before && lastEcho.load(std::memory_order_acquire) == wanted)
            return true;
        QThread::msleep(kEchoPollMs);
    } while (isRunning() && waited.elapsed() < timeoutMs);
    return echoCount.load(std::memory_order_acquire) != before && lastEcho.load(std::memory_order_acquire) == wanted;
}

bool IOThread::pause(int ms)
{
    QMutexLocker lock(&pauseMutex);
    if (!stopping())
        wakeUp.wait(&pauseMutex, static_cast<unsigned long>(qMax(kShortestPauseMs, ms)));
    return !stopping();
}

bool IOThread::heartbeatStale() const
{
    const qint32 ageSeconds = heartbeatNow() - heartbeat.load(std::memory_order_relaxed);
    return ageSeconds > settings.heartbeatStaleSeconds;
}

void IOThread::run()
{
    const ThreadSchedule schedule = settings.raisePriority ? raiseCallingThread(kRealTimePriority, kFallbackNice)
                                                           : callingThreadSchedule();
    qInfo("%s%s", kScheduleLogPrefix, qUtf8Printable(schedule.describe()));
    heartbeat.store(heartbeatNow(), std::memory_order_relaxed);
    while (!stopping()) {
        if (heartbeatStale()) {
            qWarning("%s", kWatchdogWarning);
            pause(settings.watchdogPauseMs);
            sinceReply.restart();  // nothing was asked, so silence means nothing
            continue;
        }
        if (!port) {
            if (!sinceOpenAttempt.isValid() || sinceOpenAttempt.elapsed() >= settings.reopenIntervalMs)
                openIoSerialPort();
            if (!port) {
                pause(settings.closedPortPauseMs);
                continue;
            }
        }
        runPass();
        pause(settings.passIntervalMs);
    }
    closePort();
}

bool IOThread::openIoSerialPort()
{
    sinceOpenAttempt.restart();
    auto candidate = std::make_unique<QSerialPort>();
    candidate->setPortName(settings.portName);
    if (!candidate->open(QIODevice::ReadWrite)) {
        reportOpenFailure(candidate->errorString());
        return false;
    }
    const bool configured = candidate->setBaudRate(kBaudRate) && candidate->setDataBits(QSerialPort::Data8)
                            && candidate->setParity(QSerialPort::NoParity)
                            && candidate->setStopBits(QSerialPort::OneStop)
                            && candidate->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        reportOpenFailure(QStringLiteral("cannot set 115200 8N1: ") + candidate->errorString());
        candidate->close();
        return false;
    }
    candidate->clear();  // bytes from before this session belong to nobody
    port = std::move(candidate);
    protocol.restartSession();
    sinceReply.restart();
    silenceReported = false;
    openFailures = 0;
    lastOpenError.clear();
    qInfo("IO board port %s open at 115200 8N1", qUtf8Printable(settings.portName));
    emit sigPortState(true);
    return true;
}

void IOThread::reportOpenFailure(const QString &reason)
{
    ++openFailures;
    if (reason != lastOpenError || openFailures % kOpenFailureReminderEvery == 1) {
        qWarning("IO board port %s cannot be opened (%s), attempt %d; trying again every %d ms",
                 qUtf8Printable(settings.portName), qUtf8Printable(reason), openFailures,
                 settings.reopenIntervalMs);
    }
    lastOpenError = reason;
}

void IOThread::dropPort(const QString &reason)
{
    qWarning("IO board port %s lost (%s); reopening every %d ms", qUtf8Printable(settings.portName),
             qUtf8Printable(reason), settings.reopenIntervalMs);
    closePort();
    sinceOpenAttempt.restart();
    emit sigPortState(false);
}

void IOThread::closePort()
{
    if (!port)
        return;
    port->close();
    port.reset();
}

void IOThread::runPass()
{
    const quint32 out = words->sharedOutputWord();
    bool resendOutputs = false;
    if (!readReplies(out, &resendOutputs))
        return;
    if (resendOutputs && !sendIoCommand(IoSetOutputs, IoRequestFrame::setOutputs(out).value))
        return;
    if (!sendIoCommand(protocol.nextRequest(), 0))
        return;
    flushWrites();
}

bool IOThread::readReplies(quint32 wantedOutputs, bool *resendOutputs)
{
    port->waitForReadyRead(settings.readTimeoutMs);
    if (isPortFailure(port->error())) {
        dropPort(failureText(*port));
        return false;
    }
    port->clearError();

    const qint64 available = port->bytesAvailable();
    // Only what the receive buffer can take is read; the rest stays with the
    // driver for the next pass instead of being thrown away.
    const qint64 wanted = qMin<qint64>(qMin<qint64>(available, kReadBufferBytes), protocol.receiveSpace());
    IoReceiveResult result;
    if (wanted > 0) {
        const qint64 got = port->read(reinterpret_cast<char *>(readBuffer.data()), wanted);
        if (got < 0) {
            dropPort(failureText(*port));
            return false;
        }
        result = protocol.receive(readBuffer.data(), static_cast<int>(got), wantedOutputs);
    }
    reportDroppedBytes(result.droppedBytes);
    watchSilence(result.frames > 0);
    if (result.echoSeen) {
        lastEcho.store(result.outputEcho, std::memory_order_release);
        echoCount.fetch_add(1, std::memory_order_acq_rel);
    }
    if (result.inputChanged) {
        // Stored before the signal: the cycle step it triggers must read the
        // new word, not the one before it.
        words->setSharedInputWord(result.inputWord);
        emit sigIOChange();
    }
    *resendOutputs = result.outputsDiffer;
    return true;
}

bool IOThread::sendIoCommand(IoCommand command, quint16 value)
{
    const auto bytes = IoRequestFrame{command, value}.encode();
    if (port->write(reinterpret_cast<const char *>(bytes.data()), bytes.size()) < 0) {
        dropPort(failureText(*port));
        return false;
    }
    sentFrames.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool IOThread::flushWrites()
{
    port->waitForBytesWritten(settings.writeTimeoutMs);
    if (isPortFailure(port->error())) {
        dropPort(failureText(*port));
        return false;
    }
    port->clearError();
    if (port->bytesToWrite() > kMaxPendingWriteBytes) {
        qWarning("IO board port %s does not take data; %lld bytes discarded", qUtf8Printable(settings.portName),
                 port->bytesToWrite());
        port->clear(QSerialPort::Output);
    }
    return true;
}

void IOThread::watchSilence(bool gotFrames)
{
    if (gotFrames) {
        sinceReply.restart();
        if (silenceReported) {
            qInfo("IO board on %s answers again", qUtf8Printable(settings.portName));
            silenceReported = false;
            emit sigBoardSilent(false);
        }
        return;
    }
    if (!silenceReported && sinceReply.elapsed() > settings.silentBoardMs) {
        qWarning("IO board on %s does not answer", qUtf8Printable(settings.portName));
        silenceReported = true;
        emit sigBoardSilent(true);
    }
}

void IOThread::reportDroppedBytes(int count)
{
    droppedSinceReport += count;
    if (droppedSinceReport == 0)
        return;
    if (!sinceDropReport.isValid() || sinceDropReport.elapsed() >= kDropReportIntervalMs) {
        qWarning("IO board on %s: %d bytes did not form a frame and were skipped",
                 qUtf8Printable(settings.portName), droppedSinceReport);
        droppedSinceReport = 0;
        sinceDropReport.restart();
    }
}
