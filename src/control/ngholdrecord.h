#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// An NG hold as it must outlive the program: which detection position held
// the machine, on which cameras and station. The cycle stores it when a
// hold begins and removes it when the hold ends, so that a monitor that
// died during a hold (a crash, a power cut, a restart) holds the machine
// again when it starts instead of releasing a mould with a part in it.
struct NgHoldRecord {
    static constexpr char kFile[] = "nghold.json";

    int position = 1;      // the detection position that held (even product, odd cavity)
    int kind = 1;          // 0 product, 1 cavity
    int station = 0;       // two-station machines: the station of the position
    quint32 ngCameras = 0; // bit c: camera c judged NG
    // Why the machine is held: cameras that judged NG, or a cycle the IO
    // link interrupted (no camera NG).
    enum class Cause { NgCameras = 0, LinkInterrupted = 1 };
    Cause cause = Cause::NgCameras;
    QDateTime since;

    // What a start finds.
    enum class State {
        None,     // no hold was in force
        Held,     // the hold read back
        Damaged,  // a hold file that cannot be read: a hold of unknown extent
    };

    // The file's contents.
    QByteArray toJson() const;
    // Replaces the file in one step; false (logged) when it could not be
    // written.
    bool save(const QString &path = QString::fromLatin1(kFile)) const;
    // Removes the file; false (logged) when it stays.
    static bool clear(const QString &path = QString::fromLatin1(kFile));
    // The hold in force, if any. A damaged file is logged with what is wrong
    // and reported as Damaged; `record` then holds the safest reading (the
    // cavity of every camera).
    static State load(NgHoldRecord *record, const QString &path = QString::fromLatin1(kFile));
    // Whether a hold is stored, and of which kind, for the first word a
    // start sends: read without judging or touching the file (load() does
    // that later) and without a log line. A file that cannot be read is a
    // hold of the cavity.
    static std::optional<int> storedKind(const QString &path = QString::fromLatin1(kFile));
};
