// The teaching panel's browsing: template samples, the recent NG images
// and the stored OK and NG pictures, with the line on what is shown.
#include "views/drawroiwidget.h"

#include "views/cameraviewhost.h"
#include "views/cammerwidget.h"
#include "detection/image/imageconvert.h"
#include "params/systemparam.h"
#include "views/teachinghost.h"
#include "stations/templatefiles.h"
#include "base/texttable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// One step through `count` entries in `direction` (+1 or -1), wrapping round.
int wrapStep(int index, int count, int direction)
{
    // Callers must pass count > 0. For example, index 0, count 5, direction -1 gives (0 - 1 + 5) %
    // 5 = 4, and index 4 with +1 gives 0.
    return (index + direction + count) % count;
}

constexpr int kRecentNgRow = 314;  // "%1最近NG %2 / %3"

}  // namespace

// Stores the file time of sample n of camera c and position d for the title text.
void DrawROIWidget::GetTempTIme(int c, int d, int n)
{
    templateTime = templateFileTime(c, d, n);
}

// Shows the selected sample under the station's data lock, then sends "n / count" with the file
// time; for example, shown 0 of 3 samples reads "1 / 3". Without a valid sample the view keeps its
// picture, but the text is still sent.
void DrawROIWidget::showTemplateSample(CammerWidget *view, int detect)
{
    CameraStation &station = view->station();
    CameraStation::DataLock data = station.lockData();
    const TemplateSampleSet &set = station.templateSamples[static_cast<size_t>(detect)];
    const int shown = set.shown;
    const int count = set.count;
    if (shown >= 0 && shown < int(set.samples.size()) && !set.samples[static_cast<size_t>(shown)].empty()) {
        const cv::Mat sample = set.samples[static_cast<size_t>(shown)].unpack();
        view->showPicture(sample);
        // The preview of a colour camera measures on this plane.
        cv::Mat &plane = station.greyFrame;
        // Only a four-channel sample refreshes the plane, as grey or as hue depending on
        // greyChannel, and only on a colour camera with a plane allocated.
        if (station.colorFrames && !plane.empty() && sample.type() == CV_8UC4) {
            if (station.greyChannel)
                rgb32ToGray(plane.data, sample.data, station.frameWidth, station.frameHeight);
            else
                rgb32ToHue(plane.data, sample.data, station.frameWidth, station.frameHeight);
        }
    }
    // Released before the file time is read and the signal is emitted.
    data.unlock();
    GetTempTIme(view->cameraIndex, detect, shown);
    emit recentNgImg(tr("模板数 %1 / %2   %3").arg(shown + 1).arg(count).arg(templateTime));
    view->update();
}

// Shows the selected entry of the position's recent NG ring, optionally with the "n / entries"
// text.
void DrawROIWidget::showRecentNg(CammerWidget *view, int detect, bool sendText)
{
    CameraStation &station = view->station();
    CameraStation::DataLock data = station.lockData();
    RecentNgRing &ring = station.recentNg;
    // The counter may exceed the ring size, but only kEntries frames are kept. An out-of-range
    // entry goes back to 0, and with an empty ring 0 stays in range because of qMax.
    const int entries = qMin(ring.counter[detect], int(RecentNgRing::kEntries));
    if (ring.shown < 0 || ring.shown >= qMax(1, entries))
        ring.shown = 0;
    const cv::Mat frame = ring.frames[static_cast<size_t>(detect)][static_cast<size_t>(ring.shown)].unpack();
    if (!frame.empty())
        view->showPicture(frame);
    const int shownEntry = ring.shown;
    data.unlock();
    if (sendText) {
        // "0 / 0" for an empty ring: the view shows no picture then.
        const int shownNumber = entries == 0 ? 0 : shownEntry + 1;
        emit recentNgImg(textRow(kRecentNgRow).arg(positionName(detect)).arg(shownNumber).arg(entries));
    }
    view->update();
}

// The row number is shown counting from 1.
void DrawROIWidget::sendRecordText()
{
    const QString kind = recordIsOk ? QStringLiteral("OK") : QStringLiteral("NG");
    if (recordCount == 0)
        emit recentNgImg(tr("%1记录共0张图片").arg(kind));
    else
        emit recentNgImg(tr("%1记录共%2张图片 当前为第%3张 %4")
                             .arg(kind)
                             .arg(recordCount)
                             .arg(recordIndex + 1)
                             .arg(recordName));
}

// Loads the record picture at recordIndex from the OK or NG folder of the shown camera and taught
// position. Either index falls back to 0 when out of range, and without a host the path is empty.
void DrawROIWidget::LoadPic()
{
    const CameraViewState state = currentViewState();
    recordCamera = state.shownCamera >= 0 && state.shownCamera < state.cameraCount ? state.shownCamera : 0;
    recordDetect = state.teachDetect >= 0 && state.teachDetect < runLayout.positionCount ? state.teachDetect : 0;
    TeachingHost *host = teachingHost();
    const QString path = host ? host->alarmFolder(recordCamera, recordDetect, recordIsOk == 1) : QString();
    const QFileInfoList files = recordPictures(path);
    recordCount = files.size();
    if (recordCount > 0) {
        // Clamped, so a row past the end shows the last picture.
        recordIndex = qBound(0, recordIndex, recordCount - 1);
        const QFileInfo &file = files.at(recordIndex);
        recordName = file.fileName();
        if (recordName.endsWith(QLatin1String(".jpg")))
            recordName.chop(4);
        recordImage = QImage(file.absoluteFilePath());
    } else {
        recordIndex = 0;
        recordName.clear();
    }
}

void DrawROIWidget::SlotTempLast()
{
    browseStep(-1);
}

void DrawROIWidget::SlotTempNext()
{
    browseStep(+1);
}

// Steps through the shown source's pictures; nothing happens unless exactly one camera and a
// position in use are shown.
void DrawROIWidget::browseStep(int direction)
{
    CammerWidget *view = shownView();
    if (!oneCameraShown())
        return;
    const int d = currentViewState().teachDetect;
    if (d < 0 || d >= positionsInUse())
        return;
    CameraStation &station = view->station();
    if (shownSource == SourceTemplate) {
        {
            // The lock is scoped so it is released before showTemplateSample, which locks the
            // station data itself.
            const CameraStation::DataLock data = station.lockData();
            TemplateSampleSet &set = station.templateSamples[static_cast<size_t>(d)];
            const int slotCount = int(set.present.size());
            if (slotCount == 0 || set.shown < 0 || set.shown >= slotCount)
                return;
            // Empty slots are passed over; slot 0 ends the search.
            do {
                // Stops at slot 0 even when it is empty, so the loop always ends. For example,
                // with present [true, false, true], stepping -1 from 0 lands on 2, and stepping +1
                // from 0 skips 1 and lands on 2.
                set.shown = wrapStep(set.shown, slotCount, direction);
            } while (!set.present[static_cast<size_t>(set.shown)] && set.shown != 0);
        }
        showTemplateSample(view, d);
    } else if (shownSource == SourceLive) {
        view->update();
    } else if (shownSource == SourceRecentNg) {
        {
            const CameraStation::DataLock data = station.lockData();
            RecentNgRing &ring = station.recentNg;
            const int c = qMin(ring.counter[d], int(RecentNgRing::kEntries));
            // An empty ring stays at entry 0.
            ring.shown = c == 0 ? 0 : wrapStep(ring.shown, c, direction);
        }
        showRecentNg(view, d, false);
    } else {
        if (recordCount == 0)
            return;
        recordIndex = wrapStep(recordIndex, recordCount, direction);
        LoadPic();
        sendRecordText();
        view->update();
    }
}

// Jumps to the browser's choice: a sample slot for templates or a row for records; live and recent
// NG only repaint.
void DrawROIWidget::SlotTempList(int n)
{
    CammerWidget *view = shownView();
    if (!oneCameraShown())
        return;
    const int d = currentViewState().teachDetect;
    if (d < 0 || d >= positionsInUse())
        return;
    if (shownSource == SourceTemplate) {
        {
            CameraStation &station = view->station();
            const CameraStation::DataLock data = station.lockData();
            TemplateSampleSet &set = station.templateSamples[static_cast<size_t>(d)];
            // The browser lists files; a file whose number is no slot of
            // this start (the slot count changed) is not shown.
            if (n < 0 || n >= int(set.samples.size()) || set.samples[static_cast<size_t>(n)].empty())
                return;
            set.shown = n;
        }
        showTemplateSample(view, d);
    } else if (shownSource == SourceLive || shownSource == SourceRecentNg) {
        view->update();
    } else {
        // Only a negative row is refused here; LoadPic clamps a row past the end.
        if (recordCount == 0 || n < 0)
            return;
        recordIndex = n;
        LoadPic();
        sendRecordText();
        view->update();
    }
}
