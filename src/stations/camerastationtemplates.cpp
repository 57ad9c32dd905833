// Template samples, ignore masks, the recent-NG ring and the copy of a
// position's ROIs to its partner position.
#include "stations/camerastation.h"

#include "base/workerpool.h"
#include "detection/roi/roiinterface.h"
#include "params/systemparam.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <mutex>

namespace {

// One thread compresses the recent NG frames of every camera, in turn: a
// thread of their own for each frame would leave each its own heap to
// hold the compression's buffers. It lives while a ring holds it.
std::shared_ptr<WorkerPool> compressionThread()
{
    static std::mutex lock;
    static std::weak_ptr<WorkerPool> shared;
    const std::lock_guard<std::mutex> locked(lock);
    std::shared_ptr<WorkerPool> thread = shared.lock();
    if (!thread) {
        thread = std::make_shared<WorkerPool>(1, "ng compress");
        shared = thread;
    }
    return thread;
}

// Kept for the process: a write that a frozen disk holds must not hold the
// program's end.
WorkerPool &fileWriter()
{
    static WorkerPool *const writer = new WorkerPool(1, "station files");
    return *writer;
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        qWarning("cannot create folder %s", qUtf8Printable(folder));
}

}  // namespace

bool CameraStation::writeFile(FileWrite when, std::function<bool()> write)
{
    if (when == FileWrite::Now)
        return write();
    fileWriter().start([write = std::move(write)] { write(); });
    return false;
}

void CameraStation::waitForQueuedFiles()
{
    fileWriter().waitForDone();
}

void CameraStation::loadTemplates()
{
    for (int d = 0; d < positionCount; ++d)
        templateSamples[static_cast<size_t>(d)] = loadTemplateSamples(cameraIndex, d, templateSlots, frameFormat());
}

void CameraStation::SaveReTrainImage(int detect, FileWrite write)
{
    const QString folder = cameraFolder(cameraIndex, detect);
    const QString file = templatePath(cameraIndex, detect, 0);
    cv::Mat written;
    {
        const DataLock data = lockData();
        if (detect < 0 || detect >= positionCount || rawFrame.empty())
            return;
        detectMove.drop();
        rawFrame.copyTo(detectFrame);
        publishFrame(rawFrame, true);
        TemplateSampleSet &set = templateSamples[static_cast<size_t>(detect)];
        if (set.samples.empty()) {
            set.samples.resize(1);
            set.present.assign(1, false);
        }
        // Not compressed: a sample is taken in the cycle.
        set.samples[0] = PackedFrame(detectFrame, PackedFrame::ColourBytes);
        set.firstIsStandIn = false;
        if (!set.present[0]) {
            set.present[0] = true;
            ++set.count;
        }
        written = detectFrame.clone();
    }
    writeFile(write, [folder, file, written] {
        makeFolder(folder);
        return writeFrameFile(file, written);
    });
    notifyChanged();
}

void CameraStation::LoadIgnoreMasks()
{
    {
        const DataLock data = lockData();
        for (int d = 0; d < positionCount; ++d) {
            // No file: no buffer either (an empty mask ignores nothing); the
            // teaching makes one when it marks the first pixel.
            const QString file = ignoreMaskPath(cameraIndex, d);
            cv::Mat &mask = ignoreMask[static_cast<size_t>(d)];
            mask = readMaskFile(file, frameFormat());
            ignoreMaskUnusable[static_cast<size_t>(d)] = mask.empty() && QFileInfo::exists(file);
        }
    }
    // Loaded while the record is not there yet (construction publishes it
    // all at its end).
    if (params)
        publish(WithIgnoreMasks);
}

void CameraStation::SaveIgnoreMask(int detect, FileWrite write)
{
    if (detect < 0 || detect >= positionCount)
        return;
    const QString folder = cameraFolder(cameraIndex, detect);
    const QString file = ignoreMaskPath(cameraIndex, detect);
    cv::Mat saved;
    {
        const DataLock data = lockData();
        const cv::Mat &mask = ignoreMask[static_cast<size_t>(detect)];
        saved = mask.empty() ? cv::Mat(cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1)) : mask.clone();
    }
    // The saved mask is what the operator now sees and inspects with.
    const bool written = writeFile(write, [folder, file, saved] {
        makeFolder(folder);
        return writeMaskFile(file, saved);
    });
    if (written || write == FileWrite::Queued) {
        const DataLock data = lockData();
        ignoreMaskUnusable[static_cast<size_t>(detect)] = false;
    }
    publish(WithIgnoreMasks);
}

cv::Mat &CameraStation::IgnoreMaskForEdit(int detect)
{
    const DataLock data = lockData();
    cv::Mat &mask = ignoreMask[static_cast<size_t>(qBound(0, detect, kDetectPositions - 1))];
    if (mask.empty() && pixelCount > 0)
        mask = cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1);
    return mask;
}

void CameraStation::commitIgnoreMask(int detect, const cv::Mat &mask)
{
    {
        const DataLock data = lockData();
        ignoreMask[static_cast<size_t>(qBound(0, detect, kDetectPositions - 1))] = mask;
    }
    SaveIgnoreMask(detect);
}

void CameraStation::StoreRecentNg(int detect)
{
    {
        const DataLock data = lockData();
        if (detect < 0 || detect >= kDetectPositions || detectFrame.empty())
            return;
        completeDetectFrame();
        recentNg.store(detect, detectFrame);
    }
    publish(ResultsAlone);
}

void RecentNgRing::store(int detect, const cv::Mat &frame)
{
    adoptCompressed();
    if (!compression)
        compression = compressionThread();
    int &count = counter[detect];
    PackedFrame &entry = frames[static_cast<size_t>(detect)][static_cast<size_t>(count % kEntries)];
    entry = PackedFrame(frame, PackedFrame::ColourBytes);
    // The copy shares the colour bytes, which never change.
    const PackedFrame colourBytes = entry;
    compressing.push_back(
        {detect, count, PoolResult<PackedFrame>::start(*compression, [colourBytes] { return colourBytes.compressed(); })});
    ++count;
}

RecentNgRing::~RecentNgRing()
{
    for (const Compression &c : compressing)
        c.packed.wait();
}

void RecentNgRing::adoptCompressed(bool wait)
{
    for (auto c = compressing.begin(); c != compressing.end();) {
        if (!wait && !c->packed.waitFor(std::chrono::seconds(0))) {
            ++c;
            continue;
        }
        PackedFrame packed = c->packed.get();
        // The entry is still this frame's while no later store came round
        // to it.
        if (counter[c->detect] <= c->stored + kEntries)
            frames[static_cast<size_t>(c->detect)][static_cast<size_t>(c->stored % kEntries)] = std::move(packed);
        c = compressing.erase(c);
    }
}

void CameraStation::resetShownSamples()
{
    const DataLock data = lockData();
    for (TemplateSampleSet &samples : templateSamples)
        samples.shown = 0;
}

void CameraStation::setShownRecentNg(int entry)
{
    const DataLock data = lockData();
    recentNg.shown = entry;
}

void CameraStation::takeSample(int detect)
{
    {
        const DataLock data = lockData();
        if (systemRecord.detectEnable[detect] != 0)
            SaveReTrainImage(detect, FileWrite::Queued);
        sampleDue[detect] = false;
        resultOk = true;
    }
    publish(ResultsAlone);
}

void CameraStation::startSampling(quint32 enabled, int positions)
{
    const QStringList templateFiles{QStringLiteral("template*")};
    {
        const DataLock data = lockData();
        for (int j = 0; j < positions; ++j) {
            // Every sample goes, the first one's file too: the learning
            // takes the position's first sample anew, and a sample left over
            // from the old mould would pass its parts.
            TemplateSampleSet &samples = templateSamples[static_cast<size_t>(j)];
            samples.count = 1;
            samples.shown = 0;
            for (size_t slot = 1; slot < samples.present.size(); ++slot)
                samples.present[slot] = false;
            // Deleted by the files' own thread, before the samples taken
            // from now on are written there: the cycle asks for this.
            writeFile(FileWrite::Queued, [folder = cameraFolder(cameraIndex, j), templateFiles] {
                QDir dir(folder);
                bool removed = true;
                for (const QString &file : dir.entryList(templateFiles, QDir::Files)) {
                    if (!dir.remove(file)) {
                        qWarning("cannot delete template file %s", qUtf8Printable(dir.filePath(file)));
                        removed = false;
                    }
                }
                return removed;
            });
            sampleDue[j] = (enabled & (1u << j)) != 0;
            ignoreMask[static_cast<size_t>(j)].setTo(0);
            SaveIgnoreMask(j, FileWrite::Queued);
        }
    }
    publish(WithIgnoreMasks);
}

void CameraStation::CopyPara()
{
    const DataLock data = lockData();
    switch (systemRecord.machineType) {
    case MachineStandard:
        copyPosition(0, 1);
        break;
    case MachineTwoColour:
    case MachineRotaryTable:
        copyPosition(1, 3);
        copyPosition(0, 2);
        break;
    default:
        break;
    }
}

void CameraStation::copyPosition(int from, int to)
{
    CammerSingleton &record = *params;
    while (record.roiShapes.size() <= qMax(from, to))
        record.roiShapes.append(RoiShapeList());
    const int count = qBound(0, record.roiCount[from], kMaxRois);
    record.roiCount[to] = count;
    CammerSingleton::clearRoiList(record.roiShapes[to]);
    for (ROIInterface *shape : record.roiShapes[from]) {
        QJsonObject form;
        shape->saveJson(form);
        ROIInterface *copy = createRoiShape(shape->type());
        copy->loadJson(form);
        copy->updateBounds();
        record.roiShapes[to].append(copy);
    }
    for (int k = 0; k < count; ++k) {
        if (k < record.roiShapes[to].size())
            record.roiShapes[to][k]->setSelected(false);
        roiMasks[static_cast<size_t>(to)][static_cast<size_t>(k)] =
            roiMasks[static_cast<size_t>(from)][static_cast<size_t>(k)].clone();
        record.shapeType[to][k] = record.shapeType[from][k];
        record.toolParam[to][k] = record.toolParam[from][k];
        record.lowerLimit[to][k] = record.lowerLimit[from][k];
        record.upperLimit[to][k] = record.upperLimit[from][k];
        record.toolType[to][k] = record.toolType[from][k];
    }
}
