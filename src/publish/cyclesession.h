#pragma once

#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>

// One camera's detection of one position as the publishing link keeps it.
struct SessionEntry {
    qint64 time = 0;       // seconds since the epoch when it first entered the session
    int camera = -1;       // 0 to 7
    int detectIndex = -1;  // detection position
    // The caller sets the camera's own verdict for the position (true = OK).
    // The session keeps it only when every ROI flag agrees, so a camera that
    // a ROI it could not evaluate made NG is never published as OK.
    bool result = false;
    // Per evaluated ROI, keyed "%1;%2;%3" (camera, position, ROI): the
    // camera's OK right after that ROI.
    QMap<QString, bool> roiResults;
    QString operatorName;  // stamped by an operator action on the NG
    int breakMethod = 0;
    QString picturePath;  // stamped when the alarm picture was written
};
Q_DECLARE_METATYPE(SessionEntry)

// The publishing view of one mould cycle, opened at every cycle start.
struct CycleSession {
    QString businessId;   // MakeEventId(0) at cycle start
    qint64 detectTime = 0;  // cycle start, seconds since the epoch
    int cameraCount = 0;
    int model = 0;  // machine type: 0 standard, 1 two-colour, 2 rotary table
    QMap<QString, SessionEntry> entries;  // key "%1;%2": camera, position
};
Q_DECLARE_METATYPE(CycleSession)

// "%1;%2" of camera and position: the key of a session entry.
QString sessionEntryKey(int camera, int detectIndex);

// Eight '0'/'1' characters, the leftmost for camera 7, the rightmost for
// camera 0. Camera numbers outside 0 to 7 are left out.
QString ngMask(const QSet<int> &cameras);
