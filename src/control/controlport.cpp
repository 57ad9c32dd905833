#include "control/controlport.h"

#include "control/cycle/interlock.h"
#include "control/iocodec/ioframe.h"
#include "params/systemparam.h"

#include <QtGlobal>

#include <climits>
#include <utility>

ControlPort *gpControlPort = nullptr;

namespace {

constexpr int kSpareIo = 3;           // input 4 and output 4 (index 3) can stand in
constexpr int kMouldOpenInput = 0;    // input 1
constexpr int kStandInNone = 0;
constexpr int kStandInLast = 3;       // stands in for input/output 1..3

// Without a record the link runs on the defaults rather than on nothing:
// every output idles at 1, inputs are active high.
const SystemParam &defaultParams()
{
    static const SystemParam defaults = makeDefaultSystemParam();
    return defaults;
}

bool validIndex(int n, const char *operation)
{
    if (n >= 0 && n < kIoWordBits)
        return true;
    qWarning("IO link: %s with io index %d ignored (0..9)", operation, n);
    return false;
}

quint32 withBit(quint32 word, int bit, bool set)
{
    return set ? (word | (1u << bit)) : (word & ~(1u << bit));
}

bool bitOf(quint32 word, int bit)
{
    return ((word >> bit) & 1u) != 0;
}

}  // namespace

ControlPort::ControlPort(const SystemParam *record, QObject *parent)
    : ControlPort(IoLinkSettings::forComPort((record != nullptr ? *record : defaultParams()).comPort), record,
                  parent)
{
}

ControlPort::ControlPort(const IoLinkSettings &linkSettings, const SystemParam *record, QObject *parent)
    : QObject(parent)
    , settings(linkSettings)
    , record(std::make_unique<SystemParam>(record != nullptr ? *record : defaultParams()))
{
    static_assert(kIoWordBits == 10, "ten inputs and ten outputs");
    // No word leaves a link that the interlock did not make.
    Interlock::blockAtLinkStart(*this);
}

ControlPort::~ControlPort()
{
    if (worker)
        worker->stop();
    if (gpControlPort == this)
        gpControlPort = nullptr;
}

const SystemParam &ControlPort::params() const
{
    return *record;
}

void ControlPort::applyParams(const SystemParam &applied)
{
    *record = applied;
}

bool ControlPort::outputPolarity(int n) const
{
    return params().outputInitState[n] != 0;
}

bool ControlPort::inputPolarity(int n) const
{
    return params().inputInvert[n] != 0;
}

void ControlPort::buildOutputWord()
{
    for (int n = 0; n < kIoWordBits; ++n)
        outWord = withBit(outWord, n, outputPolarity(n));
    const int copied = params().spareOutputUse;
    if (copied > kStandInNone && copied <= kStandInLast)
        outWord = withBit(outWord, kSpareIo, bitOf(outWord, copied - 1));
}

void ControlPort::setOutputBit(int n, bool on)
{
    if (!validIndex(n, "setOutputBit"))
        return;
    const bool raw = on != outputPolarity(n);
    outWord = withBit(outWord, n, raw);
    if (params().spareOutputUse == n + 1)
        outWord = withBit(outWord, kSpareIo, raw);
}

void ControlPort::publishOutputs()
{
    release = ReleaseTerms{};
    release.heldWord = outWord;
    handOver();
}

void ControlPort::publishOutputs(quint32 heldWord, const std::optional<ReleaseGrant> &grant)
{
    if (releaseStands()) {
        release.heldWord = heldWord;
    } else if (grant) {
        release = termsOf(*grant, heldWord);
    } else {
        // Nothing earned it: the IO thread sends the held word.
        release = ReleaseTerms{};
        release.heldWord = heldWord;
    }
    handOver();
}

void ControlPort::handOver()
{
    words.setSharedOutputWord(outWord, release);
    if (outWord == publishedOutputWord)
        return;
    publishedOutputWord = outWord;
    if (worker)
        worker->wake();
    emit sigOutputsChanged();
}

bool ControlPort::releaseStands() const
{
    return release.id != 0 && !words.releaseVoided(release.id);
}

ReleaseTerms ControlPort::termsOf(const ReleaseGrant &grant, quint32 heldWord)
{
    ReleaseTerms terms;
    terms.id = ++releaseCount;
    terms.heldWord = heldWord;
    terms.deadlineUs = grant.deadlineUs;
    terms.linkSession = linkSession;
    terms.checkedFromUs = grant.checkedFromUs;
    for (int n = 0; n < kIoWordBits; ++n) {
        if ((grant.pressInputs & (1u << n)) == 0)
            continue;
        const quint32 bit = 1u << sourceBit(n);
        terms.pressInputs |= bit;
        if (!inputPolarity(n))
            terms.risingInputs |= bit;
    }
    return terms;
}

quint32 ControlPort::outputWordWith(int n, bool on) const
{
    if (n < 0 || n >= kIoWordBits)
        return outWord;
    const bool raw = on != outputPolarity(n);
    quint32 word = withBit(outWord, n, raw);
    if (params().spareOutputUse == n + 1)
        word = withBit(word, kSpareIo, raw);
    return word;
}

bool ControlPort::outputOn(int n) const
{
    return n >= 0 && n < kIoWordBits && bitOf(outWord, n) != outputPolarity(n);
}

bool ControlPort::evalInput(int n)
{
    return evalEdges(n) > 0;
}

int ControlPort::evalEdges(int n)
{
    if (!validIndex(n, "evalInput"))
        return 0;
    // Before the board's first reply the word is a placeholder, not the
    // machine: no level, no edge.
    if (!words.inputsKnown())
        return 0;
    // The level and the changes of the bit it is read from, in one copy: a
    // change stored in between would be counted twice or not at all.
    const int source = sourceBit(n);
    const InputBitRecord bit = words.inputBit(source);
    inWord = bit.word & kIoWordMask;
    const int standIn = params().spareInputUse;
    if (standIn > kStandInNone && standIn <= kStandInLast)
        inWord = withBit(inWord, standIn - 1, bitOf(inWord, kSpareIo));

    if (!levelsKnown)
        takeFirstLevels();
    const bool raw = bitOf(inWord, n);
    const bool polarity = inputPolarity(n);
    const bool wasActive = lastLevels[n] != polarity;
    const bool edge = !wasActive && raw != polarity;
    lastLevels[n] = raw;
    // Every change flips the input; the active edges among them are every
    // other one, the first among them when the input was inactive.
    const quint64 seen = std::exchange(changesSeen[n], qMax(changesSeen[n], bit.changes));
    const quint64 changes = bit.changes > seen ? bit.changes - seen : 0;
    const quint64 counted = wasActive ? changes / 2 : (changes + 1) / 2;
    // A level that moved without a change read (the first reply's open
    // mould, a stand-in input switched) is an edge too.
    const int edges = static_cast<int>(qMin<quint64>(qMax<quint64>(counted, edge ? 1 : 0), INT_MAX));
    if (edges > 0)
        lastEdgeUs[n] = polarity ? bit.fellUs : bit.roseUs;
    return edges;
}

int ControlPort::sourceBit(int n) const
{
    // A stand-in input reads the spare one.
    const int standIn = params().spareInputUse;
    return standIn > kStandInNone && standIn <= kStandInLast && n == standIn - 1 ? kSpareIo : n;
}

bool ControlPort::activeEdgeAfter(int n, qint64 sinceUs) const
{
    if (n < 0 || n >= kIoWordBits)
        return false;
    const int source = sourceBit(n);
    return words.newestActiveEdgeUs(1u << source, inputPolarity(n) ? 0u : 1u << source) > sinceUs;
}

qint64 ControlPort::edgeUs(int n) const
{
    return n >= 0 && n < kIoWordBits ? lastEdgeUs[size_t(n)] : 0;
}

// The levels the board first reports are where the inputs stand, not
// edges, with one exception: a mould that is already open when the monitor
// starts has a cycle to check, and the active level of input 1 counts as
// its edge.
void ControlPort::takeFirstLevels()
{
    levelsKnown = true;
    for (int n = 0; n < kIoWordBits; ++n) {
        lastLevels[n] = bitOf(inWord, n);
        changesSeen[n] = words.inputBit(sourceBit(n)).changes;
    }
    lastLevels[kMouldOpenInput] = inputPolarity(kMouldOpenInput);
}

bool ControlPort::readIoBit(int kind, int n) const
{
    if (!validIndex(n, "readIoBit"))
        return false;
    if (kind == kInputKind)
        return bitOf(inWord, n) != inputPolarity(n);
    return bitOf(outWord, n);
}

bool ControlPort::lastLevel(int n) const
{
    return n >= 0 && n < kIoWordBits && lastLevels[n];
}

void ControlPort::startIoThread()
{
    if (createIoThread())
        launchIoThread();
}

bool ControlPort::createIoThread()
{
    if (worker) {
        qWarning("IO link: the IO thread is already running");
        return false;
    }
    worker = std::make_unique<IOThread>(settings, &words);
    worker->setObjectName(QStringLiteral("IOThread"));
    connect(worker.get(), &IOThread::sigPortState, this, &ControlPort::slotPortState);
    connect(worker.get(), &IOThread::sigBoardSilent, this, &ControlPort::slotBoardSilent);
    connect(worker.get(), &IOThread::sigRepliesLate, this, &ControlPort::slotRepliesLate);
    connect(worker.get(), &IOThread::sigOutputsNotApplied, this, &ControlPort::slotOutputsNotApplied);
    connect(worker.get(), &IOThread::sigLinkSession, this, &ControlPort::slotLinkSession);
    connect(worker.get(), &IOThread::sigReleaseVoid, this, &ControlPort::slotReleaseVoid);
    return true;
}

void ControlPort::launchIoThread()
{
    if (worker && !worker->isRunning())
        worker->start(QThread::TimeCriticalPriority);
}

bool ControlPort::waitForStartWord(int timeoutMs)
{
    return worker && worker->waitForStartWord(timeoutMs);
}

void ControlPort::refreshHeartbeat()
{
    if (worker)
        worker->heartbeat.store(IOThread::heartbeatNow(), std::memory_order_relaxed);
}

bool ControlPort::sendsWords() const
{
    return worker && worker->isRunning();
}

bool ControlPort::waitForEcho(quint32 word, int timeoutMs)
{
    return sendsWords() && worker->waitForEcho(word, timeoutMs);
}

void ControlPort::slotPortState(bool open)
{
    portOpen = open;
    // A new session starts unheard-of silence, lateness and echoes.
    boardSilent = false;
    repliesLate = false;
    outputsNotApplied = false;
    updateLinkState();
}

void ControlPort::slotBoardSilent(bool silent)
{
    boardSilent = silent;
    updateLinkState();
}

void ControlPort::slotRepliesLate(bool late)
{
    repliesLate = late;
    updateLinkState();
}

void ControlPort::slotOutputsNotApplied(bool notApplied)
{
    outputsNotApplied = notApplied;
    updateLinkState();
}

void ControlPort::slotLinkSession(quint64 session)
{
    linkSession = session;
}

void ControlPort::slotReleaseVoid(quint64 id, int why)
{
    // A release made since is the engine's newer word, not this one.
    if (id == release.id)
        emit sigReleaseVoided(why);
}

ControlPort::LinkFault ControlPort::linkFault() const
{
    if (!portOpen)
        return LinkFault::PortClosed;
    if (boardSilent)
        return LinkFault::BoardSilent;
    if (repliesLate)
        return LinkFault::RepliesLate;
    if (outputsNotApplied)
        return LinkFault::OutputsNotApplied;
    return LinkFault::None;
}

void ControlPort::updateLinkState()
{
    const bool up = linkFault() == LinkFault::None;
    if (up == linkOpen)
        return;
    linkOpen = up;
    emit sigLinkState(up);
}
