#pragma once

#include <QtGlobal>

#include <array>

// The two words the interface thread and the IO thread hand each other.
// Each access takes IoMutex for one copy and nothing else.
class IoSharedWords
{
public:
    IoSharedWords();

    // SharedOutputWord: written by ControlPort::publishOutputs, read by the
    // IO thread once per pass.
    void setSharedOutputWord(quint32 word);
    quint32 sharedOutputWord() const;

    // SharedInputWord (low 10 bits, 0 at start): written by the IO thread
    // from each poll reply, read by ControlPort::evalInput.
    void setSharedInputWord(quint32 word);
    quint32 sharedInputWord() const;
    // When the IO thread stored the reply in which bit n of the input word
    // last changed, in monotonicUs() (src/base/monotonicclock.h); 0 before
    // the first reply. The moment a check triggered by that edge counts from.
    qint64 inputChangedUs(int n) const;
    // False until the first poll reply stored the board's inputs: before
    // it, the word above says nothing about the machine.
    bool inputsKnown() const;

private:
    quint32 outputWord = 0;
    quint32 inputWord = 0;
    bool inputKnown = false;
    static constexpr int kBits = 32;
    std::array<qint64, kBits> changedUs{};
};
