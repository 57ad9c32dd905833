#include "control/iothread.h"

#include "base/monotonicclock.h"
#include "control/threadschedule.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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
// Bytes a wake-up leaves in the event counter (eventfd reads and writes 8).
constexpr size_t kEventBytes = sizeof(uint64_t);
// Frames that cannot leave (nobody reads the line) are discarded past this
// backlog instead of piling up for ever.
constexpr qint64 kMaxPendingWriteBytes = 1024;
// One character on the line: start bit, 8 data bits, stop bit.
constexpr qint64 kBitsPerCharacter = 10;
constexpr qint64 kNsPerSecond = 1000000000;
constexpr qint64 kCharacterNs = kNsPerSecond * kBitsPerCharacter / IOThread::kBaudRate;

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
    , wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wakeFd < 0)
        qWarning("IO thread: no wake-up channel (%s); new output words wait for the next pass", std::strerror(errno));
}

IOThread::~IOThread()
{
    stop();
    if (wakeFd >= 0)
        ::close(wakeFd);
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
    wake();
    wait();
    runEnd.take();
}

void IOThread::wake()
{
    {
        QMutexLocker lock(&pauseMutex);
        wakeUp.wakeAll();
    }
    if (wakeFd >= 0) {
        const uint64_t one = 1;
        // A full counter already has the thread's attention.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, kEventBytes);
    }
}

bool IOThread::waitForEcho(quint32 rawOutputs, int timeoutMs)
{
    constexpr int kEchoPollMs = 1;
    const quint32 wanted = rawOutputs & kIoWordMask;
    const quint64 before = echoCount.load(std::memory_order_acquire);
    QElapsedTimer waited;
    waited.start();
    wake();
    const auto echoed = [&] {
        return echoCount.load(std::memory_order_acquire) != before && lastEcho.load(std::memory_order_acquire) == wanted;
    };
    while (!echoed() && isRunning() && waited.elapsed() < timeoutMs)
        QThread::msleep(kEchoPollMs);
    return echoed();
}

bool IOThread::waitForStartWord(int timeoutMs)
{
    constexpr int kStartWordPollMs = 1;
    QElapsedTimer waited;
    waited.start();
    while (startWord.load(std::memory_order_acquire) == StartWordPending && isRunning()
           && waited.elapsed() < timeoutMs)
        QThread::msleep(kStartWordPollMs);
    return startWord.load(std::memory_order_acquire) == StartWordDelivered;
}

// Said once per thread, for the order of a start: the board holds the
// blocking word before anything else of the program loads.
void IOThread::noteStartWord(const char *how, quint32 word)
{
    if (startWord.load(std::memory_order_relaxed) == StartWordDelivered)
        return;
    qInfo("IO board on %s %s output word 0x%03x", qUtf8Printable(settings.portName), how, word & kIoWordMask);
    startWord.store(StartWordDelivered, std::memory_order_release);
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
    const ThreadEnd::Scope end(runEnd);
    const ThreadSchedule schedule = settings.raisePriority ? raiseCallingThread(kRealTimePriority, kFallbackNice)
                                                           : callingThreadSchedule();
    qInfo("%s%s", kScheduleLogPrefix, qUtf8Printable(schedule.describe()));
    heartbeat.store(heartbeatNow(), std::memory_order_relaxed);
    clock.start();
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
        int pending = StartWordPending;
        startWord.compare_exchange_strong(pending, StartWordNoPort, std::memory_order_acq_rel);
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
    nextRequestAtMs = clock.elapsed();
    sinceReply.restart();
    // A new session starts unheard-of silence, lateness and echoes, as the
    // link reports it (ControlPort).
    silenceReported = false;
    lateReported = false;
    echoFaultReported = false;
    lateInARow = 0;
    promptInARow = 0;
    openFailures = 0;
    lastOpenError.clear();
    qInfo("IO board port %s open at 115200 8N1", qUtf8Printable(settings.portName));
    followLinkSession();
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
    followLinkSession();
    emit sigPortState(false);
}

void IOThread::closePort()
{
    if (!port)
        return;
    port->close();
    port.reset();
}

// One turn of the conversation: a changed output word leaves at once, the
// next request once the last one was answered (or given up) and its pass
// has come; then the thread waits for the reply, a new word or the next
// pass, and takes whatever arrived.
void IOThread::runPass()
{
    ReleaseTerms terms;
    const quint32 handedOver = words->sharedOutputWord(&terms);
    const quint32 wanted = wordToSend(handedOver, terms);
    effectiveWord = wanted;
    const bool releasing = terms.id != 0 && wanted != terms.heldWord;
    bool wrote = false;
    std::optional<uint16_t> outputsSent;
    if (const std::optional<uint16_t> outputs = protocol.outputsToSend(wanted)) {
        if (!sendIoCommand(IoSetOutputs, IoRequestFrame::setOutputs(*outputs).value))
            return;
        wrote = true;
        outputsSent = outputs;
    }
    if (releasing && protocol.holdsOutputs(wanted))
        releaseWentOut(terms.id);
    // A board that stops answering is reported as silent, not request by
    // request.
    protocol.giveUpAwaited(clock.elapsed(), settings.replyTimeoutMs);
    // A release waiting for fresh inputs gets its poll at once, not at the
    // next pass.
    const bool slotDue = clock.elapsed() >= nextRequestAtMs;
    if (!protocol.requestAwaited() && (slotDue || freshPollDue)) {
        if (!sendIoCommand(slotDue ? protocol.nextRequest() : IoPoll, 0))
            return;
        if (slotDue)
            nextRequestAtMs = clock.elapsed() + settings.passIntervalMs;
        wrote = true;
    }
    if ((wrote || port->bytesToWrite() > 0) && !flushWrites())
        return;
    if (outputsSent)
        noteStartWord("got its first", *outputsSent);

    const int waitMs = protocol.requestAwaited()
                           ? settings.passIntervalMs
                           : static_cast<int>(qBound<qint64>(kShortestPauseMs, nextRequestAtMs - clock.elapsed(),
                                                             settings.passIntervalMs));
    switch (waitForReply(waitMs)) {
    case Waited::Bytes:
        readReplies();
        break;
    case Waited::TimedOut:
        // Only a wait that really passed without a byte counts towards a
        // late board; a thread that got the processor late finds the reply
        // waiting instead.
        protocol.emptyWait();
        watchSilence(false);
        reportDropped(0, 0, 0);
        break;
    case Waited::WokenUp:
    case Waited::Failed:
        break;
    }
}

bool IOThread::sendIoCommand(IoCommand command, quint16 value)
{
    const auto bytes = IoRequestFrame{command, value}.encode();
    if (port->write(reinterpret_cast<const char *>(bytes.data()), bytes.size()) < 0) {
        dropPort(failureText(*port));
        return false;
    }
    protocol.requestSent(command, value, clock.elapsed());
    sentFrames.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Hands the pass's frames to the line. Without an event loop the port
// writes only when asked to, and asking with a longer time-out would also
// wait for reply bytes that may never come: it is asked a millisecond at a
// time until everything left or the write time-out passed.
bool IOThread::flushWrites()
{
    QElapsedTimer waited;
    waited.start();
    while (port->bytesToWrite() > 0 && waited.elapsed() < settings.writeTimeoutMs) {
        port->waitForBytesWritten(kShortestPauseMs);
        if (isPortFailure(port->error())) {
            dropPort(failureText(*port));
            return false;
        }
        port->clearError();
    }
    if (port->bytesToWrite() > kMaxPendingWriteBytes) {
        qWarning("IO board port %s does not take data; %lld bytes discarded", qUtf8Printable(settings.portName),
                 port->bytesToWrite());
        port->clear(QSerialPort::Output);
    }
    return true;
}

IOThread::Waited IOThread::waitForReply(int timeoutMs)
{
    if (port->bytesAvailable() > 0)
        return Waited::Bytes;
    // The rest of a reply that started arriving comes at the line's pace.
    // Waking for each of its bytes would run a pass per byte; the thread
    // sleeps for the rest's line time instead and takes it in one read.
    if (const int missing = protocol.replyBytesMissing(); missing > 0 && !sleepForLine(missing))
        return Waited::WokenUp;
    pollfd watched[2] = {{static_cast<int>(port->handle()), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    const int ready = ::poll(watched, count, qMax(timeoutMs, kShortestPauseMs));
    if (ready < 0) {
        if (errno != EINTR)
            qWarning("IO thread: waiting for the board failed (%s)", std::strerror(errno));
        return Waited::Failed;
    }
    if (count > 1 && (watched[1].revents & POLLIN) != 0)
        takeWakeUps();
    if (watched[0].revents != 0) {
        // The port takes what arrived (or finds out why nothing can).
        port->waitForReadyRead(0);
        if (isPortFailure(port->error())) {
            dropPort(failureText(*port));
            return Waited::Failed;
        }
        port->clearError();
        if (port->bytesAvailable() > 0)
            return Waited::Bytes;
        if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            dropPort(QStringLiteral("the line hung up"));
            return Waited::Failed;
        }
    }
    return ready == 0 ? Waited::TimedOut : Waited::WokenUp;
}

bool IOThread::sleepForLine(int characters)
{
    const qint64 ns = characters * kCharacterNs;
    const timespec span{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
    pollfd watched{wakeFd, POLLIN, 0};
    // A new output word still wakes the thread at once.
    if (::ppoll(&watched, wakeFd >= 0 ? 1 : 0, &span, nullptr) > 0 && (watched.revents & POLLIN) != 0) {
        takeWakeUps();
        return false;
    }
    return true;
}

void IOThread::takeWakeUps()
{
    uint64_t wakeUps = 0;
    [[maybe_unused]] const ssize_t taken = ::read(wakeFd, &wakeUps, kEventBytes);
}

bool IOThread::readReplies()
{
    const qint64 available = port->bytesAvailable();
    // Only what the receive buffer can take is read; the rest stays with the
    // driver for the next pass instead of being thrown away.
    const qint64 wanted = qMin<qint64>(qMin<qint64>(available, kReadBufferBytes), protocol.receiveSpace());
    if (wanted <= 0)
        return true;
    const qint64 got = port->read(reinterpret_cast<char *>(readBuffer.data()), wanted);
    if (got < 0) {
        dropPort(failureText(*port));
        return false;
    }
    const IoReceiveResult result =
        protocol.receive(readBuffer.data(), static_cast<int>(got), effectiveWord, clock.elapsed());
    reportDropped(result.droppedBytes, result.outOfTurn, result.unanswered);
    watchSilence(result.frames > 0);
    watchLateness(result);
    if (result.echoSeen) {
        // A board that already holds the word is sent none.
        if (result.outputEcho == (effectiveWord & kIoWordMask))
            noteStartWord("already holds", result.outputEcho);
        lastEcho.store(result.outputEcho, std::memory_order_release);
        echoCount.fetch_add(1, std::memory_order_acq_rel);
        watchEcho();
    }
    if (result.inputChanged) {
        // Stored before the signal: the cycle step it triggers must read the
        // new word, not the one before it.
        words->setSharedInputWord(result.inputWord);
        emit sigIOChange();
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
            followLinkSession();
            emit sigBoardSilent(false);
        }
        return;
    }
    if (!silenceReported && sinceReply.elapsed() > settings.silentBoardMs) {
        qWarning("IO board on %s does not answer", qUtf8Printable(settings.portName));
        silenceReported = true;
        followLinkSession();
        emit sigBoardSilent(true);
    }
}

// A reply that came after many passes of waiting for it carries inputs that
// old; a run of them is a board that lags, not a moment of noise.
void IOThread::watchLateness(const IoReceiveResult &result)
{
    if (result.pollReplies == 0)
        return;
    if (result.waitsBeforeReply >= settings.lateAfterWaits) {
        promptInARow = 0;
        if (++lateInARow >= settings.lateRepliesToDegrade && !lateReported) {
            lateReported = true;
            qWarning("IO board on %s answers late: %d replies in a row came after %d passes or more (the last one "
                     "%lld ms after its poll); inputs that old are not acted on as current",
                     qUtf8Printable(settings.portName), lateInARow, settings.lateAfterWaits,
                     static_cast<long long>(result.inputAgeMs));
            followLinkSession();
            emit sigRepliesLate(true);
        }
        return;
    }
    lateInARow = 0;
    if (lateReported && ++promptInARow >= settings.promptRepliesToRecover) {
        lateReported = false;
        qInfo("IO board on %s answers in time again", qUtf8Printable(settings.portName));
        followLinkSession();
        emit sigRepliesLate(false);
    }
}

void IOThread::watchEcho()
{
    const bool fault = protocol.echoMisses() >= settings.echoMissesToFault;
    if (fault == echoFaultReported)
        return;
    echoFaultReported = fault;
    if (fault) {
        qWarning("IO board on %s does not apply the output word: %d echoes in a row differ from it (the last "
                 "0x%03x); the word is sent again after each",
                 qUtf8Printable(settings.portName), protocol.echoMisses(), lastEcho.load(std::memory_order_relaxed));
    } else {
        qInfo("IO board on %s follows the output word again", qUtf8Printable(settings.portName));
    }
    followLinkSession();
    emit sigOutputsNotApplied(fault);
}

bool IOThread::linkWorks() const
{
    return port && !silenceReported && !lateReported && !echoFaultReported;
}

// Every loss and every return begins a session: what was released before
// it no longer stands, and what was made before it never goes out. Told
// before the change itself, so the link never sees itself open in an old
// session.
void IOThread::followLinkSession()
{
    if (linkWorks() == linkWorking)
        return;
    linkWorking = !linkWorking;
    ++linkSession;
    emit sigLinkSession(linkSession);
}

quint32 IOThread::wordToSend(quint32 word, const ReleaseTerms &terms)
{
    freshPollDue = false;
    if (word == terms.heldWord)
        return word;  // it releases nothing
    if (terms.id == 0)
        return terms.heldWord;  // nothing earned the release
    const bool inSession = linkWorking && terms.linkSession == linkSession;
    if (terms.id <= voidedRelease)
        return terms.heldWord;
    if (terms.id <= sentRelease) {
        // Out in time: it stands while the link it went out on works.
        if (inSession)
            return word;
        voidRelease(terms.id, ReleaseVoid::LinkLost);
        return terms.heldWord;
    }
    if (!inSession) {
        voidRelease(terms.id, ReleaseVoid::LinkLost);
        return terms.heldWord;
    }
    if (monotonicUs() > terms.deadlineUs) {
        voidRelease(terms.id, ReleaseVoid::Late);
        return terms.heldWord;
    }
    if (terms.checkedFromUs != 0
        && words->newestActiveEdgeUs(terms.pressInputs, terms.risingInputs) > terms.checkedFromUs) {
        voidRelease(terms.id, ReleaseVoid::NewerEdge);
        return terms.heldWord;
    }
    // The inputs it was judged against must be the board's newest: a poll
    // sent after the release was first seen here must have been answered.
    if (awaitedRelease != terms.id) {
        awaitedRelease = terms.id;
        releaseHandedAfter = protocol.requestsSent();
    }
    if (protocol.newestPollAnswered() <= releaseHandedAfter) {
        freshPollDue = true;
        return terms.heldWord;
    }
    return word;
}

void IOThread::releaseWentOut(quint64 id)
{
    if (id <= sentRelease)
        return;
    sentRelease = id;
    words->setReleaseSent(id);
}

void IOThread::voidRelease(quint64 id, ReleaseVoid why)
{
    if (id <= voidedRelease)
        return;
    voidedRelease = id;
    words->setReleaseVoided(id);
    const char *reason = "";
    switch (why) {
    case ReleaseVoid::Late:
        reason = "it could not go out within its bound";
        break;
    case ReleaseVoid::LinkLost:
        reason = "the link was lost since it was made";
        break;
    case ReleaseVoid::NewerEdge:
        reason = "a newer edge of a cycle's input came after its check";
        break;
    }
    qWarning("IO board on %s: release of mould close %llu void (%s); the word goes out with mould close blocked",
             qUtf8Printable(settings.portName), static_cast<unsigned long long>(id), reason);
    emit sigReleaseVoid(id, static_cast<int>(why));
}

void IOThread::reportDropped(int bytes, int outOfTurn, int unanswered)
{
    droppedSinceReport += bytes;
    outOfTurnSinceReport += outOfTurn;
    unansweredSinceReport += unanswered;
    if (droppedSinceReport == 0 && outOfTurnSinceReport == 0 && unansweredSinceReport == 0)
        return;
    if (sinceDropReport.isValid() && sinceDropReport.elapsed() < kDropReportIntervalMs)
        return;
    if (droppedSinceReport > 0)
        qWarning("IO board on %s: %d bytes did not form a frame and were skipped", qUtf8Printable(settings.portName),
                 droppedSinceReport);
    if (outOfTurnSinceReport > 0)
        qWarning("IO board on %s: %d replies answered no request awaiting one and were dropped",
                 qUtf8Printable(settings.portName), outOfTurnSinceReport);
    if (unansweredSinceReport > 0)
        qWarning("IO board on %s: %d requests got no reply of their own", qUtf8Printable(settings.portName),
                 unansweredSinceReport);
    droppedSinceReport = 0;
    outOfTurnSinceReport = 0;
    unansweredSinceReport = 0;
    sinceDropReport.restart();
}
