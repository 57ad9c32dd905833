/*
 * Keeps the open cycle's detection entries and the keys found NG in it, and derives the outgoing
 * messages from them. begin() and end() reset both. updateEntry() feeds entries in, while
 * resultMessage(), alarmOperate() and detectPicture() read them, and the last two also stamp the
 * entries they match. updateEntry, resultMessage, alarmOperate and detectPicture each do nothing
 * without an open session.
 */
#include "publish/sessionbook.h"

#include <algorithm>

void CycleSessionBook::begin(const CycleSession &next)
{
    session = next;
    // NG history belongs to one cycle; if it were carried over, an earlier cycle's NG could match
    // this cycle's answers and pictures.
    ngKeys.clear();
}

void CycleSessionBook::end()
{
    session.reset();
    ngKeys.clear();
}

bool CycleSessionBook::wasNg(const QString &key, const SessionEntry &entry) const
{
    return !entry.result || ngKeys.contains(key);
}

bool CycleSessionBook::updateEntry(const QString &key, SessionEntry entry, qint64 nowSecs)
{
    if (!session)
        return false;
    const auto &flags = entry.roiResults;
    // With no ROI flags, all_of is true, so the caller's verdict stands alone; a single false flag
    // makes the entry NG.
    entry.result = entry.result && std::all_of(flags.cbegin(), flags.cend(), [](bool ok) { return ok; });
    const auto stored = session->entries.constFind(key);
    // A re-check of the same key keeps the first time, which alarmOperate() later reports as the
    // NG's start time.
    entry.time = stored != session->entries.cend() ? stored->time : nowSecs;
    // Keys are only added here and are never removed until the next begin() or end(), so a later
    // OK result does not erase the NG.
    if (!entry.result)
        ngKeys.insert(key);
    session->entries.insert(key, entry);
    return true;
}

std::optional<ResultSimpleMessage> CycleSessionBook::resultMessage() const
{
    if (!session)
        return std::nullopt;
    ResultSimpleMessage message;
    message.businessId = session->businessId;
    message.detectTime = session->detectTime;
    message.model = session->model;
    message.cameraCount = session->cameraCount;
    QSet<int> ngCameras[ResultSimpleMessage::kReportedPositions];
    // Only an entry's current result counts here. An NG cleared by a passing re-check does not
    // fail the cycle, and positions outside the reported range are left out.
    for (const SessionEntry &entry : session->entries) {
        if (!entry.result && entry.detectIndex >= 0 && entry.detectIndex < ResultSimpleMessage::kReportedPositions)
            ngCameras[entry.detectIndex].insert(entry.camera);
    }
    message.periodResult = true;
    for (int i = 0; i < ResultSimpleMessage::kReportedPositions; ++i) {
        message.detect[i] = ngMask(ngCameras[i]);
        if (message.detect[i].contains(QLatin1Char('1')))
            message.periodResult = false;
    }
    return message;
}

std::optional<AlarmOperateMessage> CycleSessionBook::alarmOperate(int camera, int position, int breakMethod,
                                                                  const QString &operatorName, qint64 nowSecs)
{
    if (!session)
        return std::nullopt;
    const bool allCameras = camera < 0 || camera >= session->cameraCount;
    const QString cameraKey = sessionEntryKey(camera, position);
    QSet<int> cameras;
    qint64 startTime = 0;
    // When several entries match, startTime ends up as the time of the last one visited.
    for (auto it = session->entries.begin(); it != session->entries.end(); ++it) {
        SessionEntry &entry = it.value();
        if (!wasNg(it.key(), entry) || entry.detectIndex != position)
            continue;
        if (!allCameras && (it.key() != cameraKey || entry.camera != camera))
            continue;
        cameras.insert(entry.camera);
        startTime = entry.time;
        entry.breakMethod = breakMethod;
        entry.operatorName = operatorName;
    }
    // A matched entry stored with time 0 also yields nothing.
    if (cameras.isEmpty() || startTime == 0)
        return std::nullopt;
    AlarmOperateMessage message;
    message.businessId = session->businessId;
    message.cameras = ngMask(cameras);
    message.detectIndex = position;
    message.startTime = startTime;
    message.finishTime = nowSecs;
    message.operatorName = operatorName;
    message.breakMethod = breakMethod;
    return message;
}

std::optional<DetectPictureMessage> CycleSessionBook::detectPicture(int camera, int position, bool result,
                                                                    const QString &path, int policy, qint64 nowSecs)
{
    // With NgPicturesOnly, an OK picture is left out; any policy value other than the two named
    // ones announces both kinds.
    if (!session || policy == NoPictures || (policy == NgPicturesOnly && result))
        return std::nullopt;
    const auto found = session->entries.find(sessionEntryKey(camera, position));
    if (found == session->entries.end())
        return std::nullopt;
    // An OK picture needs the entry to be OK now, while an NG picture needs it to have been NG at
    // any point. For example, an entry that was NG and then re-checked OK matches both.
    if (result ? !found->result : !wasNg(found.key(), *found))
        return std::nullopt;
    found->picturePath = path;
    DetectPictureMessage message;
    message.businessId = session->businessId;
    message.createTime = nowSecs;
    message.cameraIndex = camera;
    message.detectIndex = position;
    message.detectResult = result;
    message.picturePath = path;
    return message;
}
