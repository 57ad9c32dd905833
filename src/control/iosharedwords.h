#pragma once

#include <QtGlobal>

#include <array>

// The terms a word is handed to the IO thread under. A word that releases
// mould close differs from `heldWord`, the same word with mould close
// blocked: the IO thread sends it for the first time only while its terms
// hold, and `heldWord` instead once they do not; a release it sent in time
// stands until the link is lost. A word equal to `heldWord` releases
// nothing and goes out as it is.
struct ReleaseTerms {
    // The release's number (ControlPort counts them from 1); 0 with a word
    // that releases mould close: nothing earned it, `heldWord` goes out.
    quint64 id = 0;
    quint32 heldWord = 0;
    // Not sent for the first time after this moment (monotonicUs()).
    qint64 deadlineUs = 0;
    // The IO link's session the release was made in (IOThread counts one
    // whenever the link is lost or comes back): a release made before a
    // loss or before a return is void.
    quint64 linkSession = 0;
    // The moment the frames of the check that earned it are from (0: no
    // check earned it, an operator's command did). An active edge of an
    // input of `pressInputs` after it (the raw bit rising where
    // `risingInputs` has it, falling elsewhere) voids the release: the press
    // moved on past what was checked.
    qint64 checkedFromUs = 0;
    quint32 pressInputs = 0;
    quint32 risingInputs = 0;
};

// Why the IO thread did not send a release of mould close.
enum class ReleaseVoid {
    Late,        // its deadline passed before it could go out
    LinkLost,    // the link was lost (or came back) since it was made
    NewerEdge,   // the press moved on: a newer edge of a cycle's input
};

// What the IO thread holds of one input bit: the word it was read in, how
// many times it changed since the first reply, and when it last rose and
// fell (monotonicUs()).
struct InputBitRecord {
    quint32 word = 0;
    quint64 changes = 0;
    qint64 roseUs = 0;
    qint64 fellUs = 0;
};

// The two words the interface thread and the IO thread hand each other.
// Each access takes IoMutex for one copy and nothing else.
class IoSharedWords
{
public:
    IoSharedWords();

    // SharedOutputWord: written by ControlPort::publishOutputs with the
    // terms it goes out under, read by the IO thread once per pass.
    void setSharedOutputWord(quint32 word, const ReleaseTerms &release);
    quint32 sharedOutputWord() const;
    quint32 sharedOutputWord(ReleaseTerms *release) const;
    // The IO thread's account of the releases handed over: the newest it
    // sent in time (or found the board holding), and the newest it voided.
    void setReleaseSent(quint64 id);
    void setReleaseVoided(quint64 id);
    bool releaseVoided(quint64 id) const;
    bool releaseSent(quint64 id) const;

    // SharedInputWord (low 10 bits, 0 at start): written by the IO thread
    // from each poll reply, read by ControlPort::evalInput.
    void setSharedInputWord(quint32 word);
    quint32 sharedInputWord() const;
    // When the IO thread stored the reply in which bit n of the input word
    // last changed, in monotonicUs() (src/base/monotonicclock.h); 0 before
    // the first reply. The moment a check triggered by that edge counts from.
    qint64 inputChangedUs(int n) const;
    // Bit n as the IO thread holds it, with the word it was read in, in one
    // copy. Every change between two poll replies the thread read is
    // counted, however short: an input that rose and fell again between two
    // evaluations still shows both changes. The first reply is no change.
    InputBitRecord inputBit(int n) const;
    // The newest active edge among `bits` (rising where `risingBits` has
    // the bit, falling elsewhere), in monotonicUs(); 0 without one.
    qint64 newestActiveEdgeUs(quint32 bits, quint32 risingBits) const;
    // False until the first poll reply stored the board's inputs: before
    // it, the word above says nothing about the machine.
    bool inputsKnown() const;

private:
    static constexpr int kBits = 32;

    quint32 outputWord = 0;
    ReleaseTerms outputRelease;
    quint64 sentRelease = 0;
    quint64 voidedRelease = 0;
    quint32 inputWord = 0;
    bool inputKnown = false;
    std::array<quint64, kBits> changeCounts{};
    std::array<qint64, kBits> roseUs{};
    std::array<qint64, kBits> fellUs{};
};
