/*
 * Holds one waiting picture per position and outcome, replaced by store and emptied by take.
 * Positions outside 0 to kResultImagePositions − 1 are ignored by each method.
 */
#include "stations/resultimagestage.h"

#include <utility>

void ResultImageStage::store(int position, bool ok, QImage picture, int firstNgRoi)
{
    Entry *entry = find(position, ok);
    if (!entry)
        return;
    entry->picture = std::move(picture);
    if (!ok && entry->firstNgRoi == 0)
        entry->firstNgRoi = firstNgRoi;
}

ResultImageStage::Entry *ResultImageStage::find(int position, bool ok)
{
    if (position < 0 || position >= kResultImagePositions)
        return nullptr;
    return &entries[static_cast<size_t>(position)][ok ? kResultImageOk : kResultImageNg];
}

ResultImageStage::Entry ResultImageStage::take(int position, bool ok)
{
    Entry *entry = find(position, ok);
    // std::exchange returns the old entry and leaves a default one: a null picture and firstNgRoi
    // 0.
    return entry ? std::exchange(*entry, Entry{}) : Entry{};
}
