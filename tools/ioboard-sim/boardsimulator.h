#pragma once

#include "ioframescanner.h"

#include <QElapsedTimer>
#include <QObject>

class PtyDevice;
struct IoReplyFrame;
struct IoRequestFrame;

// Behaves like the IO board: answers every request with the inputs and the
// outputs it applies (as echo), answers the read-value requests, applies
// set-outputs frames, and can be made to misbehave on the next reply.
// Every received frame and every change of the words is logged.
class BoardSimulator : public QObject
{
    Q_OBJECT
public:
    BoardSimulator(PtyDevice *device, bool logReplies, QObject *parent = nullptr);

    void setInputs(quint16 word, const QString &source);
    void setInput(int number, bool on, const QString &source);
    quint16 inputs() const { return inputWord; }
    quint16 outputs() const { return outputWord; }
    // A monitor has set the outputs at least once since power-up.
    bool outputsSet() const { return outputsWritten; }

    enum Fault { NoFault = 0, BadChecksum, SplitFrame, NoiseBytes };
    void armFault(Fault fault);
    void setSilent(bool silent);
    void logStatus() const;

    static constexpr int kSplitPauseMs = 20;

signals:
    void sigOutputsChanged(quint16 outputs);

private:
    void slotReceived(const QByteArray &bytes);
    void handle(const IoRequestFrame &request);
    void reply(const IoReplyFrame &frame);

    PtyDevice *const device;
    const bool logReplies;
    IoFrameScanner requests;
    quint16 inputWord = 0;
    quint16 outputWord = 0;  // relays released at power-up
    bool outputsWritten = false;
    Fault pendingFault = NoFault;
    bool silent = false;
    quint32 framesReceived = 0;
    QElapsedTimer sincePowerUp;
};
