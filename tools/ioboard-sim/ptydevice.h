#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The board's end of a pseudo-terminal. The monitor opens the other end
// (the slave device, or a fixed link to it) like a serial port.
class PtyDevice : public QObject
{
    Q_OBJECT
public:
    explicit PtyDevice(QObject *parent = nullptr);
    ~PtyDevice() override;

    // Creates the pseudo-terminal in raw mode. False with a reason on failure.
    bool open(QString *error);
    QString slavePath() const { return slave; }

    // Makes linkPath a symbolic link to the slave device, replacing an older
    // link in one step, so a restarted simulator keeps the monitor's path.
    // The link is removed again when the simulator is stopped by SIGINT or
    // SIGTERM, so it never points at someone else's terminal later.
    bool publishLink(const QString &linkPath, QString *error);

    // Writes bytes towards the monitor; what the terminal cannot take is
    // reported and dropped (a real line does not wait either).
    void send(const uint8_t *bytes, int count);

signals:
    void sigReceived(const QByteArray &bytes);

private:
    void slotReadable();

    int masterFd = -1;
    // Held open by the simulator itself: without any open slave the master
    // reports a hang-up whenever the monitor closes its end.
    int slaveFd = -1;
    QString slave;
    QSocketNotifier *notifier = nullptr;
};
