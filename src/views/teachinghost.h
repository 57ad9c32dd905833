#pragma once

#include <QString>

// What the teaching panel does to the cycle when it leaves or re-runs an NG
// hold and when template learning ends: the main window's operations, seen
// from below it. The main window registers one for as long as it lives;
// without one the panel's operations only change the panel.
class TeachingHost
{
public:
    virtual ~TeachingHost() = default;

    // The NG hold's answers, carried out by the cycle: the held position
    // checked again (cameras let go one by one left out), every camera let
    // go, one camera let go and the others checked again, the alarm
    // silenced when the operator looks away from the live picture. The
    // cycle may refuse to let go: the skips return its reason for the
    // operator, empty when done.
    virtual void recheckHeldPosition() = 0;
    virtual QString skipHeldPosition() = 0;
    virtual QString skipHeldCamera(int camera) = 0;
    virtual void silenceHoldAlarm() = 0;
    // Why the cycle would refuse now to let the held mould go, or to take
    // the live picture (`livePicture`) or another one as a template; empty
    // when it would not.
    virtual QString skipRefusal() const = 0;
    virtual QString templateRefusal(bool livePicture) const = 0;
    // The ROI page is left: when it was opened for the review of a template
    // learning, detection resumes on the new samples (nothing otherwise).
    virtual void finishLearningReview() = 0;
    virtual void setScreenMode(int mode) = 0;
    // The camera titles, the menu column and the status bar as the screen
    // mode has them.
    virtual void applyScreenMode(int mode) = 0;
    virtual void setTeachDetect(int detect) = 0;
    virtual void setShownCamera(int camera) = 0;
    // The grid shows the camera `shownCamera` alone, or all of them.
    virtual void changeCamera() = 0;
    // The operator's answer to an NG, for the publishing link (camera -1:
    // all cameras; method 0 skip, 1 add as template, 2 re-check).
    virtual void alarmOperate(int camera, int detect, int breakMethod) = 0;
    virtual void insertRecord(const QString &text) = 0;

    // --- the teaching page ---
    // The folder of a camera's OK or NG alarm images of a position; empty
    // when there is none.
    virtual QString alarmFolder(int camera, int detect, bool ok) const = 0;
    // The login of an operation: the user level reached (0 refused).
    virtual int checkUserLevel() = 0;
    // The login box of an operation with its own password switch: true when
    // a user is logged in afterwards.
    virtual bool loginForOperation() = 0;
    virtual int userLevel() const = 0;
    virtual bool cameraEnabled(int camera) const = 0;
    // Zoom back to the whole image; the zoom bar shown or hidden.
    virtual void scaleToMin() = 0;
    virtual void setZoomSliderVisible(bool visible) = 0;
    // The on-screen keyboard and the image browser hidden.
    virtual void hideKeyboard() = 0;
    virtual void hideImageBrowser() = 0;
    // Some camera is NG in the current hold.
    virtual bool anyCameraNg() const = 0;
    // The browser follows the position the panel teaches.
    virtual void browserSelectDetect(int detect) = 0;
    virtual void repaintMain() = 0;
};

TeachingHost *teachingHost();
// Null unregisters.
void setTeachingHost(TeachingHost *host);
