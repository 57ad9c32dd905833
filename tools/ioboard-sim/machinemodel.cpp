/*
 * Drives the board's inputs like a moulding machine on a timer: each tick adds the time the door
 * was shut to the current phase, moves the four-phase cycle on when that phase's share of the
 * cycle has passed, and plays an operator who answers a held alarm by opening and later shutting
 * the safety door. Outputs are read back from the board, and an interlock only holds a phase
 * without resetting its clock.
 */
#include "machinemodel.h"

#include "boardsimulator.h"
#include "simlog.h"

namespace {

// Input numbers on the board, 1-based; the next three are output numbers.
constexpr int kMouldOpenEnd = 1;
constexpr int kSafetyDoor = 2;
constexpr int kEjectorBackEnd = 3;
constexpr int kCloseInterlock = 1;
constexpr int kEjectorInterlock = 2;
constexpr int kAlarm = 3;

// Shares of one cycle.
constexpr double kClosedShare = 0.5;
// The four shares add up to 1.0: a 10 s cycle gives phases of 5000, 2000, 1000 and 2000 ms when no
// interlock holds them.
constexpr double kBeforeEjectShare = 0.2;
constexpr double kEjectShare = 0.1;
constexpr double kBeforeCloseShare = 0.2;
constexpr double kMsPerSecond = 1000.0;

const QString kSource = QStringLiteral("model");

}  // namespace

MachineModel::MachineModel(BoardSimulator *simulator, const Settings &modelSettings, QObject *parent)
    : QObject(parent)
    , board(simulator)
    , settings(modelSettings)
{
    tick.setInterval(kTickMs);
    connect(&tick, &QTimer::timeout, this, &MachineModel::slotTick);
}

void MachineModel::start()
{
    board->setInputs(kRestingInputs, kSource);
    phase = MouldClosed;
    phaseMs = 0;
    sinceTick.start();
    SimLog::line("MODEL", QStringLiteral("cycle of %1 s, mould closed").arg(settings.cycleSeconds));
    tick.start();
}

bool MachineModel::outputOn(int number) const
{
    const quint16 bit = static_cast<quint16>(1u << (number - 1));
    // Idle 0x3FF with outputs 0: for output 2, (0 & 0x0002) is 0 and (0x3FF & 0x0002) is 0x0002,
    // they differ, so it reads on.
    return (board->outputs() & bit) != (settings.outputIdle & bit);
}

qint64 MachineModel::share(double fraction) const
{
    // Truncates to whole ms: a 10 s cycle and 0.2 give 2000.
    return static_cast<qint64>(settings.cycleSeconds * fraction * kMsPerSecond);
}

void MachineModel::enter(Phase next, const char *what)
{
    phase = next;
    phaseMs = 0;
    // Clearing the flag lets each phase log its own wait once.
    reportedWait = false;
    SimLog::line("MODEL", QLatin1String(what));
}

void MachineModel::waitingFor(const char *what)
{
    if (reportedWait)
        return;
    reportedWait = true;
    SimLog::line("MODEL", QStringLiteral("waiting: %1").arg(QLatin1String(what)));
}

bool MachineModel::doorShut() const
{
    return (board->inputs() & (1u << (kSafetyDoor - 1))) != 0;
}

bool MachineModel::watchDoor()
{
    const bool shut = doorShut();
    // standing already matches the door, so there is nothing to log.
    if (shut == !standing)
        return shut;
    standing = !shut;
    // A wait that outlasted the door is reported again, so the last word
    // says what holds the machine.
    reportedWait = false;
    SimLog::line("MODEL", shut ? QStringLiteral("safety door shut: the machine moves again")
                               : QStringLiteral("safety door open: the machine stands still"));
    return shut;
}

void MachineModel::slotTick()
{
    // Restarted every tick, so time spent with the door open is measured but never added to
    // phaseMs, and the cycle resumes where it stood.
    const qint64 tickMs = sinceTick.restart();
    if (watchDoor()) {
        phaseMs += tickMs;
        stepCycle();
    }
    // Runs while the door is open too, so the operator can shut it.
    stepOperator();
}

void MachineModel::stepCycle()
{
    const qint64 elapsedMs = phaseMs;
    switch (phase) {
    case MouldClosed:
        if (elapsedMs >= share(kClosedShare)) {
            board->setInput(kMouldOpenEnd, true, kSource);
            enter(MouldOpen, "mould open");
        }
        break;
    case MouldOpen:
        if (elapsedMs < share(kBeforeEjectShare))
            break;
        // While held, phaseMs keeps growing, so the move happens on the first tick after output 2
        // is released.
        if (outputOn(kEjectorInterlock)) {
            waitingFor("ejector blocked by output 2");
            break;
        }
        // The ejector leaves its back end, so input 3 stays inactive until the eject share has
        // passed.
        board->setInput(kEjectorBackEnd, false, kSource);
        enter(Ejecting, "ejector forward");
        break;
    case Ejecting:
        if (elapsedMs >= share(kEjectShare)) {
            board->setInput(kEjectorBackEnd, true, kSource);
            enter(EjectorBack, "ejector back");
        }
        break;
    case EjectorBack:
        if (elapsedMs < share(kBeforeCloseShare))
            break;
        if (outputOn(kCloseInterlock)) {
            waitingFor("mould close blocked by output 1");
            break;
        }
        board->setInput(kMouldOpenEnd, false, kSource);
        enter(MouldClosed, "mould closing");
        break;
    }
}

void MachineModel::stepOperator()
{
    // Only a door this operator opened is shut by it; shutting also resets the alarm timer, so an
    // alarm still on must last a full holdSeconds again.
    if (doorOpen.isValid()) {
        if (doorOpen.elapsed() >= static_cast<qint64>(settings.doorOpenSeconds * kMsPerSecond)) {
            board->setInput(kSafetyDoor, true, kSource);
            SimLog::line("MODEL", QStringLiteral("operator closes the safety door"));
            doorOpen.invalidate();
            alarmOn.invalidate();
        }
        return;
    }
    // A door someone else opened is not the operator's to close.
    if (!outputOn(kAlarm) || !doorShut()) {
        alarmOn.invalidate();
        return;
    }
    // Started on the first tick with the alarm on and the door shut: with holdSeconds 3 the door
    // opens on the first tick at least 3000 ms later.
    if (!alarmOn.isValid())
        alarmOn.start();
    if (alarmOn.elapsed() >= static_cast<qint64>(settings.holdSeconds * kMsPerSecond)) {
        board->setInput(kSafetyDoor, false, kSource);
        SimLog::line("MODEL", QStringLiteral("alarm held: operator opens the safety door"));
        doorOpen.start();
    }
}
