#include "fuzztargets.h"
#include "fuzztable.h"

#include "detection/roi/cammersingleton.h"

#include <memory>

namespace {

constexpr int kCamera = 0;
// Small, so that every shape's mask is cheap, and still holding the shape a
// missing row loads as.
const QSize kImage(160, 120);

std::unique_ptr<CammerSingleton> load(RecordLoadReport *report, RoiMaskTable *masks)
{
    auto record = std::make_unique<CammerSingleton>(kCamera);
    *report = record->loadFromDb(fuzztable::query(), kImage, masks);
    return record;
}

}  // namespace

int fuzzRoiRows(const uint8_t *data, size_t size)
{
    const QString table = CammerSingleton(kCamera).tableName();
    fuzztable::fill(table, fuzztable::namedRows(QByteArray(reinterpret_cast<const char *>(data), int(size))));

    RecordLoadReport report;
    auto masks = std::make_unique<RoiMaskTable>();
    const std::unique_ptr<CammerSingleton> record = load(&report, masks.get());
    FUZZ_CHECK(report.tableReadable);
    for (int t = 0; t < kDetectPositions; ++t) {
        FUZZ_CHECK(record->roiCount[t] >= 0 && record->roiCount[t] <= kMaxRois);
        FUZZ_CHECK(t < record->roiShapes.size() && record->roiShapes[t].size() == record->roiCount[t]);
        for (int k = 0; k < record->roiCount[t]; ++k) {
            const cv::Mat &mask = (*masks)[size_t(t)][size_t(k)];
            FUZZ_CHECK(mask.empty() || (mask.cols <= kImage.width() && mask.rows <= kImage.height()));
        }
    }
    // Saved and loaded again, the record is the one that was saved, and
    // saving it again stores the same rows.
    if (!record->saveToDb(fuzztable::query()))
        return 0;
    const fuzztable::Rows saved = fuzztable::read(table);
    RecordLoadReport reportAgain;
    const std::unique_ptr<CammerSingleton> again = load(&reportAgain, nullptr);
    for (int t = 0; t < kDetectPositions; ++t) {
        if (!record->isDamaged(t))
            FUZZ_CHECK(record->positionEquals(*again, t));
    }
    FUZZ_CHECK(again->saveToDb(fuzztable::query()));
    FUZZ_CHECK(fuzztable::read(table) == saved);
    return 0;
}
