// Target location over a whole 1920 x 1080 frame: 40, 100 and 256-pixel
// targets searched in +-10, +-30 and +-180 degrees (range 0: shift only), the
// current search beside the ones it replaced (bench/reference: the
// exhaustive one, the one whose angle stayed on the pixel grid's steps, and
// the one with scalar gradients and fresh buffers for every search),
// in milliseconds per search. Counters: the found position's and angle's error
// against the known turn and shift (pixels, degrees), the score, the
// candidates scored exactly, and identical (1 when five searches agreed).
// Run pinned to one core:  taskset -c 0 build/bench/bench_locatesearch
#include "benchscenes.h"
#include "referencelocate.h"
#include "referencesearch.h"
#include "detection/align/shapematcher.h"
#include "detection/align/targetlocate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

const cv::Point kTargetCentre(1000, 560);
const cv::Point2f kShift(9.0f, -6.0f);
constexpr int kRepeats = 5;

// The turn of the live part for each search range, well inside it.
double turnFor(int rangeDeg)
{
    switch (rangeDeg) {
    case 0:
        return 0.0;
    case 10:
        return 6.3;
    case 30:
        return -21.7;
    default:
        return 137.9;
    }
}

struct LocateWork {
    EdgeShapeModel model;
    cv::Mat live;
    MatchSearchParams params;
    cv::Point2f expectedCentre;
    float expectedAngle = 0.0f;
};

const LocateWork &work(int side, int rangeDeg)
{
    static std::map<std::pair<int, int>, std::unique_ptr<LocateWork>> cache;
    std::unique_ptr<LocateWork> &w = cache[{side, rangeDeg}];
    if (w)
        return *w;
    static const cv::Mat templ = bench::scene(1);
    w = std::make_unique<LocateWork>();
    const cv::Rect target(kTargetCentre.x - side / 2, kTargetCentre.y - side / 2, side, side);
    w->model.build(templ(target).clone(), cv::Mat(target.size(), CV_8UC1, cv::Scalar(255)));
    const double turn = turnFor(rangeDeg);
    // Camera noise on the live frame: flat areas get gradients of random
    // direction, as they do on a real sensor.
    w->live = bench::withNoise(bench::warped(templ, bench::turnAndShift(kTargetCentre, turn, kShift)), side + rangeDeg);
    w->params.minScore = LocateModel::kMinScore;
    w->params.angleStep = LocateModel::kAngleStepDeg;
    w->params.angleStart = static_cast<float>(-rangeDeg);
    w->params.angleEnd = static_cast<float>(rangeDeg);
    // The model's centre is the target's centre rounded down for an odd side.
    w->expectedCentre = cv::Point2f(static_cast<float>(target.x + side / 2) + kShift.x,
                                    static_cast<float>(target.y + side / 2) + kShift.y);
    // Turning the model back onto the live part is the opposite turn in
    // image coordinates.
    w->expectedAngle = static_cast<float>(-turn);
    return *w;
}

void report(benchmark::State &state, const LocateWork &w, const ShapeMatch &m)
{
    state.counters["dx"] = m.x - w.expectedCentre.x;
    state.counters["dy"] = m.y - w.expectedCentre.y;
    state.counters["dAngle"] = m.angle - w.expectedAngle;
    state.counters["score"] = m.score;
}

ShapeMatch search(const LocateWork &w, bool rotate)
{
    return rotate ? w.model.searchRotated(w.live, w.params) : w.model.searchFixed(w.live);
}

bool sameMatch(const ShapeMatch &a, const ShapeMatch &b)
{
    return a.x == b.x && a.y == b.y && a.angle == b.angle && a.score == b.score;
}

void BM_LocateFullFrame(benchmark::State &state)
{
    const LocateWork &w = work(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool rotate = state.range(1) > 0;
    ShapeMatch m;
    for (auto _ : state) {
        m = search(w, rotate);
        benchmark::DoNotOptimize(m);
    }
    report(state, w, m);
    state.counters["scored"] = static_cast<double>(m.scored);
    bool same = true;
    for (int r = 1; r < kRepeats; ++r)
        same = same && sameMatch(search(w, rotate), m);
    state.counters["identical"] = same;
}

// Counters as above for the earlier search, and the current search's
// position and angle less the earlier one's (newDx, newDy, newDAngle).
void BM_LocateFullFrameReference(benchmark::State &state)
{
    const LocateWork &w = work(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool rotate = state.range(1) > 0;
    ShapeMatch m;
    for (auto _ : state) {
        m = rotate ? reference::searchRotated(w.model, w.live, w.params) : reference::searchFixed(w.model, w.live);
        benchmark::DoNotOptimize(m);
    }
    report(state, w, m);
    const ShapeMatch current = search(w, rotate);
    state.counters["newDx"] = current.x - m.x;
    state.counters["newDy"] = current.y - m.y;
    state.counters["newDAngle"] = current.angle - m.angle;
}

// The current search with scalar gradients, pyramid and orientation
// responses and fresh frame-size buffers (bench/reference), counters as
// above; same is 1 when the current search finds the same position, angle,
// score and candidate count, bit for bit.
void BM_LocateFullFrameScalar(benchmark::State &state)
{
    const LocateWork &w = work(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool rotate = state.range(1) > 0;
    ShapeMatch m;
    for (auto _ : state) {
        m = rotate ? reference::scalarSearchRotated(w.model, w.live, w.params)
                   : reference::scalarSearchFixed(w.model, w.live);
        benchmark::DoNotOptimize(m);
    }
    report(state, w, m);
    const ShapeMatch current = search(w, rotate);
    state.counters["same"] = sameMatch(current, m) && current.scored == m.scored;
}

// Counters as above for the search before its angle was refined between
// the grid's steps (rotation only: without it nothing changed).
void BM_LocateFullFrameGrid(benchmark::State &state)
{
    const LocateWork &w = work(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ShapeMatch m;
    for (auto _ : state) {
        m = reference::gridSearchRotated(w.model, w.live, w.params);
        benchmark::DoNotOptimize(m);
    }
    report(state, w, m);
    const ShapeMatch current = search(w, true);
    state.counters["newDx"] = current.x - m.x;
    state.counters["newDy"] = current.y - m.y;
    state.counters["newDAngle"] = current.angle - m.angle;
}

void matrix(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"side", "range"});
    for (int side : {40, 100, 256})
        for (int range : {0, 10, 30, 180})
            b->Args({side, range});
    b->Unit(benchmark::kMillisecond);
}

void rotatedMatrix(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"side", "range"});
    for (int side : {40, 100, 256})
        for (int range : {10, 30, 180})
            b->Args({side, range});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_LocateFullFrame)->Apply(matrix);
BENCHMARK(BM_LocateFullFrameScalar)->Apply(matrix);
BENCHMARK(BM_LocateFullFrameGrid)->Apply(rotatedMatrix);
// Seconds per search for the small targets: one search each is enough.
BENCHMARK(BM_LocateFullFrameReference)->Apply(matrix)->Iterations(1);
BENCHMARK_MAIN();
