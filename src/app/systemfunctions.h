#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The few places where the program touches the panel PC it runs on:
// leaving, preparing a restart, the backlight and the USB disk. Every host
// command goes through the SystemCommand layer. GUI thread.

// Host files these functions read or write.
struct HostPaths {
    QString backlightSwitch = QStringLiteral("/sys/class/backlight/intel_backlight/bl_power");
    QString mountTable = QStringLiteral("/proc/mounts");
    // One folder per disk, with the kernel's "removable" flag in it.
    QString blockDevices = QStringLiteral("/sys/block");
};

// Tests point the host files into their working folder; reset with {}.
void setHostPaths(const HostPaths &paths);
const HostPaths &hostPaths();

// Clears SystemReady, runs the shutdown hook and blocks the calling thread
// for one second, so that whatever is in flight settles; the panel's power
// off, the language change and the update call it just before they act, as
// does an exit before the event loop runs (exitProgram). Once it runs, the
// ordered stop holds the machine first instead.
void prepareShutdown();
constexpr int kShutdownSettleMs = 1000;

// What must happen before the program ends or the panel goes down, whoever
// asked (the start-up makes the machine's outputs safe here). Runs first in
// prepareShutdown and in exitOnRequest. Empty: nothing.
void setShutdownHook(std::function<void()> hook);

// The system asked the program to end (SIGTERM, SIGINT, SIGHUP). Once the
// event loop's owner took the end over (endThroughEventLoop), the loop is
// left with `status` and the owner ends the program in order, the machine
// held first; a restart asked before is called off. Before that (during the
// start-up) the shutdown hook runs, the logs are flushed and the process
// ends with `status` at once.
void exitOnRequest(int status);
// From now on exitOnRequest, exitProgram and restartAfterOrderedStop leave
// the main event loop; the caller is about to run it and ends the program in
// order when it returns.
void endThroughEventLoop();

// Replaces the running program by a fresh start of it, in place: the same
// process id, process group and parent, so whoever started the monitor (a
// service manager, a test) still has it. Every file descriptor closes on
// the way. Returns only when that failed (false, logged).
bool restartInPlace();

// The program's own restart (a parameter group or the language switched):
// once the event loop's owner took the end over, the loop is left and the
// owner restarts the program in place after its ordered stop
// (restartAsked); true. An exit the program asks for afterwards keeps the
// restart. Before that: false, nothing done.
bool restartAfterOrderedStop();
// Whether the program is to start anew in place once it has stopped.
bool restartAsked();

// Ends the program through exitOnRequest when one of those signals
// arrives; the handler only wakes the interface thread, which does the rest.
void watchTerminationSignals();

// The program's own end (the menu's exit, a failed restart), with
// `status`. Once the event loop's owner took the end over, the loop is left
// and the owner stops the program in order, the machine held first; this
// returns. Before that (the start-up, a process without that owner) it
// never returns: prepareShutdown, then, as worker threads may still be
// running, neither the event loop nor the global destructors run: logs and
// standard streams are flushed, handlers registered with
// std::at_quick_exit run, and the process ends.
void exitProgram(int status);

// The end when the ordered stop is stuck: a thread that does not stop
// keeps the program from its end. Logs and standard streams are flushed
// and the process ends with `status` at once (std::quick_exit).
[[noreturn]] void endProcessAtOnce(int status);

// on != 0 switches the backlight on, 0 switches it off; the main window's
// screen-off flag follows (when the main window exists).
void setBacklight(int on);

// Mounts the USB stick at "/mnt" (see usbPartitionFromBlkid). Returns
// "/mnt" when the partition is mounted there afterwards, else an empty
// string.
QString mountUsbDisk();
constexpr char kUsbMountPoint[] = "/mnt";
constexpr int kBlkidTimeoutMs = 15000;
// A slow stick can take many seconds to mount, and unmounting flushes
// whatever is still cached for it.
constexpr int kMountTimeoutMs = 60000;

// What the search for the stick knows of the host's disks besides blkid's
// listing. Disks by their kernel names ("sda", "mmcblk0", "nvme0n1").
struct HostDisks {
    QString systemDisk;          // the disk of the root file system; empty when unknown
    QStringList removableDisks;  // flagged removable by the kernel, or attached over USB
};

// The disks as the mount table and the block-device folder describe them.
HostDisks hostDisks();

// The partition mountUsbDisk mounts, from the output of "blkid": the first
// listed file system on a removable disk other than the system disk,
// whatever the order of the listing and the system's own file system.
// Empty when there is none.
QString usbPartitionFromBlkid(const QString &blkidOutput, const HostDisks &disks);

// The disk a partition lies on: "/dev/sdb1" -> "sdb", "/dev/mmcblk0p1" ->
// "mmcblk0", "/dev/nvme0n1p2" -> "nvme0n1", "/dev/sdb" -> "sdb".
QString diskOfPartition(const QString &device);
