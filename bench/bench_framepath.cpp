// Time per 1920 x 1080 colour frame from the camera library's callback to
// copyFrame, per driver, beside a plain copy of one 32-bit frame (the least
// any hand-over costs). The emulated camera's own stream thread idles
// beside it, so pin it to two cores:
//   taskset -c 2,3 build/bench/bench_framepath
#include "do3thinkcamera.h"
#include "hikcamera.h"
#include "mindcamera.h"
#include "testcontrol.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace camcore;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kColourBytes = kWidth * kHeight * 4;

// Opens one driver on an emulated colour camera that sends only the frames
// pushed to it, pushes a raw Bayer frame per iteration (the library's
// callback path: conversion, frame lock, copy in) and takes it out again.
void frameThroughDriver(benchmark::State &state, Vendor vendor, const std::function<CameraInterface *()> &make)
{
    EmulatedCameraSetup setup;
    setup.vendor = vendor;
    setup.serial = "BENCH-CAM-01";
    setup.producesFrames = false;
    TestControl::configure(TestControl::emulatedOnly({setup}));
    // The emulated camera still draws its own frames, which are dropped;
    // drawing nothing keeps them from taking the core's time.
    TestControl::setFrameSource(setup.serial, [](uint8_t *, size_t, int, int, uint32_t, uint64_t) {});

    std::unique_ptr<CameraInterface> prototype(make());
    std::unique_ptr<CameraInterface> camera;
    for (const CameraInfo &info : prototype->enumerate())
        camera.reset(prototype->create(info));
    if (!camera) {
        state.SkipWithError("no emulated camera");
        return;
    }
    camera->setColor(true);
    if (!camera->openCamera() || !camera->startGrab()) {
        state.SkipWithError("camera does not start");
        return;
    }

    std::vector<uint8_t> raw(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 7);
    const FrameView frame = FrameView::packed(raw.data(), raw.size(), kWidth, kHeight, PixelFormat::BayerRG8);
    std::vector<uint8_t> taken(kColourBytes);

    for (auto _ : state) {
        TestControl::pushFrame(setup.serial, frame);
        if (!camera->copyFrame(taken.data()))
            state.SkipWithError("frame lost");
        benchmark::DoNotOptimize(taken.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kColourBytes);
    camera->stopGrab();
    camera->closeCamera();
}

void BM_HikrobotFramePath(benchmark::State &state)
{
    frameThroughDriver(state, Vendor::Hikrobot, [] { return new HikCamera; });
}

void BM_MindVisionFramePath(benchmark::State &state)
{
    frameThroughDriver(state, Vendor::MindVision, [] { return new MindCamera; });
}

void BM_Do3thinkFramePath(benchmark::State &state)
{
    frameThroughDriver(state, Vendor::Do3think, [] { return new Do3thinkCamera; });
}

// The limit: one copy of a 32-bit frame.
void BM_MemcpyColourFrame(benchmark::State &state)
{
    std::vector<uint8_t> from(kColourBytes, 1);
    std::vector<uint8_t> to(kColourBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kColourBytes);
}

}  // namespace

BENCHMARK(BM_HikrobotFramePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MindVisionFramePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Do3thinkFramePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyColourFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
