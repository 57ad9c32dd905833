#pragma once

#include <QImage>

#include <array>

constexpr int kResultImageNg = 0;
constexpr int kResultImageOk = 1;
constexpr int kResultImagePositions = 8;

// One camera's annotated result pictures, painted for a verdict and not
// yet handed to the alarm-image writer: one per position and outcome. The
// verdict may still mark a waiting picture (the operator's decision on a
// held NG) or paint it anew before it takes it out for the writer.
// Guarded by its station's data lock.
class ResultImageStage
{
public:
    struct Entry {
        QImage picture;      // null: none waits
        int firstNgRoi = 0;  // NG pictures: 1-based number of the first NG ROI, 0 for none
    };

    // Keeps a freshly painted picture in place of the position's earlier
    // one of that outcome. An NG picture painted again before it was taken
    // keeps the first NG ROI number noted for it.
    void store(int position, bool ok, QImage picture, int firstNgRoi);
    // The entry of a position and outcome, null outside the positions.
    Entry *find(int position, bool ok);
    // Moves the entry out (a null picture when none waits); it is empty
    // afterwards, so the next NG picture notes its own first NG ROI.
    Entry take(int position, bool ok);

private:
    std::array<std::array<Entry, 2>, kResultImagePositions> entries;
};
