#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class BoardSimulator;

// A running moulding machine as its signals show it, for the demo and for
// wiring checks. Each cycle: the mould stays closed for half the cycle,
// opens (input 1, mould-open end), ejects (input 3, ejector-back end, drops
// and returns) and closes again. It obeys the monitor's interlocks: it does
// not eject while output 2 blocks the ejector and does not close while
// output 1 blocks mould closing. When the alarm (output 3) stays on, as in
// an NG hold, an operator opens the safety door (input 2 inactive) after a
// few seconds and closes it again, which is how a hold gets cleared.
//
// Nothing moves while the safety door is open, whoever opened it: the
// cycle's clock stops and resumes where it stood.
//
// Every output is read the same way, written or not: on when its relay
// differs from its idle level. Relays released since power-up therefore
// hold the machine like a monitor that set every interlock and the alarm,
// which is what released relays mean on a machine wired with idle level 1.
class MachineModel : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        double cycleSeconds = 10.0;
        quint16 outputIdle = 0x3FF;  // outputs' idle levels: on = raw bit differs
        double holdSeconds = 3.0;    // alarm on this long: the operator steps in
        double doorOpenSeconds = 2.0;
    };

    MachineModel(BoardSimulator *board, const Settings &settings, QObject *parent = nullptr);
    void start();

    // Inputs of a closed mould with the ejector back and the door shut.
    static constexpr quint16 kRestingInputs = 0x006;
    static constexpr int kTickMs = 20;

private:
    enum Phase { MouldClosed, MouldOpen, Ejecting, EjectorBack };

    void slotTick();
    void stepCycle();
    void stepOperator();
    bool doorShut() const;
    // The machine stands still while the door is open.
    bool watchDoor();
    void enter(Phase next, const char *what);
    bool outputOn(int number) const;
    qint64 share(double fraction) const;
    void waitingFor(const char *what);

    BoardSimulator *const board;
    const Settings settings;
    QTimer tick;
    Phase phase = MouldClosed;
    // Time spent in the phase with the door shut.
    qint64 phaseMs = 0;
    QElapsedTimer sinceTick;
    bool standing = false;
    QElapsedTimer alarmOn;
    QElapsedTimer doorOpen;
    bool reportedWait = false;
};
