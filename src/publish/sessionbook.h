#pragma once

#include "publish/cyclesession.h"
#include "publish/iotmessages.h"

#include <optional>

// The IoT bean's record of the current mould cycle and the messages it
// yields: what each camera detected at each position, the cycle's result,
// the operator's answers to an NG and the alarm pictures. No threads and no
// network: the bean guards it and hands the messages to its reactor.
class CycleSessionBook
{
public:
    // Which alarm pictures are announced (the "is_send_picture" setting).
    enum PicturePolicy { NoPictures = 0, NgPicturesOnly = 1 };  // any other value: all

    // Replaces any current session.
    void begin(const CycleSession &session);
    void end();
    const std::optional<CycleSession> &current() const { return session; }

    // Stores one camera detection; false (nothing stored) without a session.
    // The entry keeps the time it first entered the session; its result is
    // the caller's verdict and every ROI flag together.
    bool updateEntry(const QString &key, SessionEntry entry, qint64 nowSecs);

    // The cycle's result; none without a session. The session stays open for
    // the operator's answers and the pictures that follow.
    std::optional<ResultSimpleMessage> resultMessage() const;

    // Stamps the NG entries of `position` the answer covers and describes
    // them; none when no NG entry matches. A camera outside the session's
    // cameras (-1, or the camera count, which the grid view uses for "all
    // cameras shown") stands for every camera. An entry that a passing
    // re-check made OK still counts as NG: the answer is about that NG.
    std::optional<AlarmOperateMessage> alarmOperate(int camera, int position, int breakMethod,
                                                    const QString &operatorName, qint64 nowSecs);

    // Stamps the picture's path into its entry and describes it; none when
    // the policy leaves it out or the entry is missing or of the other result.
    // The NG picture of a hold is written after its passing re-check, so an
    // entry that was NG in this cycle matches an NG picture.
    std::optional<DetectPictureMessage> detectPicture(int camera, int position, bool result, const QString &path,
                                                      int policy, qint64 nowSecs);

private:
    // Whether the entry under `key` was NG at some point of this cycle.
    bool wasNg(const QString &key, const SessionEntry &entry) const;

    std::optional<CycleSession> session;
    QSet<QString> ngKeys;  // entries found NG in this cycle, whatever came later
};
