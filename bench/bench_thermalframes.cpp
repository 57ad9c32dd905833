// The thermal cameras' per-frame work, which must fit their frame periods:
// colouring a raw frame of the REST camera and converting a decoded YV12
// picture of the infrared camera (one every 30 ms at most).

#include "cameras/thermal/falsecolour.h"
#include "detection/image/imageconvert.h"
#include "cameras/infrared/yv12convert.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void colourRawFrame640x480(benchmark::State &state)
{
    const int pixels = 640 * 480;
    std::vector<uint16_t> raw(static_cast<size_t>(pixels));
    for (int i = 0; i < pixels; ++i)
        raw[size_t(i)] = uint16_t(1000 + i % 3000);
    std::vector<uint8_t> bgrx(size_t(pixels) * 4);
    for (auto _ : state) {
        colourRawFrame(raw.data(), pixels, ironPalette(), bgrx.data());
        benchmark::DoNotOptimize(bgrx.data());
    }
}
BENCHMARK(colourRawFrame640x480)->Unit(benchmark::kMillisecond);

void yv12Picture640x512(benchmark::State &state)
{
    const int width = 640, height = 512;
    std::vector<uint8_t> yv12(yv12Bytes(width, height));
    for (size_t i = 0; i < yv12.size(); ++i)
        yv12[i] = uint8_t(i * 7);
    std::vector<uint8_t> out(size_t(width) * height * (state.range(0) ? 4 : 1));
    for (auto _ : state) {
        if (state.range(0))
            yv12ToBgrx(yv12.data(), out.data(), width, height);
        else
            yv12ToGray(yv12.data(), out.data(), width, height);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(yv12Picture640x512)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
