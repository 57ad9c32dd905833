#pragma once

#include "boardfault.h"
#include "control/iocodec/ioframescanner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>

class PtyDevice;
class SerialLine;
struct IoReplyFrame;
struct IoRequestFrame;

// Behaves like the IO board: answers every request with the inputs and the
// outputs it applies (as echo), answers the read-value requests, applies
// set-outputs frames, and can be made to misbehave. Replies leave through
// the serial line, at its pace. Every received frame and every change of
// the words is logged.
//
// The relays are released at power-up (output word 0) until a monitor sets
// them.
class BoardSimulator : public QObject
{
    Q_OBJECT
public:
    // Listens on `device` for requests and answers on `line`.
    BoardSimulator(PtyDevice *device, SerialLine *line, bool logReplies, QObject *parent = nullptr);

    void setInputs(quint16 word, const QString &source);
    void setInput(int number, bool on, const QString &source);
    quint16 inputs() const { return inputWord; }
    quint16 outputs() const { return outputWord; }

    // Unsolicited replies go out at once; every other fault is armed for the
    // next reply that is not yet taken by an earlier armed fault.
    void armFault(const BoardFault &fault);
    // While stuck, poll replies echo the outputs of the moment it got stuck;
    // set-outputs frames are still applied.
    void setEchoStuck(bool stuck);
    void setSilent(bool silent);
    void logStatus() const;

signals:
    // The applied outputs changed (after the OUTPUTS line is logged).
    void sigOutputsChanged(quint16 outputs);

private:
    void slotReceived(const QByteArray &bytes);
    void handle(const IoRequestFrame &request);
    void reply(const IoReplyFrame &frame);
    void sendUnsolicited(int count);
    quint16 echo() const { return echoStuck ? stuckEcho : outputWord; }

    SerialLine *const line;
    const bool logReplies;
    IoFrameScanner requests;
    quint16 inputWord = 0;
    quint16 outputWord = 0;
    quint16 stuckEcho = 0;
    bool echoStuck = false;
    QQueue<BoardFault> pendingFaults;
    bool silent = false;
    quint32 framesReceived = 0;
    QElapsedTimer sincePowerUp;
};
