// Time per 1920 x 1080 colour frame from the camera library's callback to
// copyFrame, beside a plain copy of one 32-bit frame (the least any
// hand-over costs); the counter x_plain_copy is each row's CPU time in plain
// copies measured in the same run, so that a busy machine's waits are not
// counted.
//   *FramePath          per driver, through the emulated camera library: its
//                       demosaicing and processing of a raw Bayer frame are
//                       part of the time
//   CallbackToCopyFrame the driver's own part of it, from the library's
//                       24-bit frame to copyFrame: processed by the library
//                       into the staging area and converted as it is taken
//                       (MindVision, Hikrobot), copied from the library's
//                       buffer into the staging area in the callback and
//                       converted as it is taken (/copied_in: Do3think), and
//                       (/reference) the scalar conversion into a frame of
//                       the driver's own, copied into the frame buffer, as
//                       it was
// The emulated camera's own stream thread idles beside the driver rows, so
// pin to two cores:
//   taskset -c 2,3 build/bench/bench_framepath
// (taskset -c 0 for the CallbackToCopyFrame and plain-copy rows alone).
#include "cameras/do3thinkcamera.h"
#include "cameras/framebuffer.h"
#include "cameras/hikcamera.h"
#include "detection/image/imageconvert.h"
#include "cameras/mindcamera.h"
#include "referenceframepath.h"
#include "testcontrol.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace camcore;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kColourBytes = kWidth * kHeight * 4;
constexpr int kRgb24Bytes = kWidth * kHeight * 3;
constexpr int kPlainCopySamples = 31;

// CPU time of the whole benchmark so far (the emulated library's threads
// too), in seconds.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Median CPU time of one plain copy of a 32-bit frame, in seconds, taken now
// so that a row's ratio to it is of one moment of the machine.
double plainCopySeconds()
{
    std::vector<uint8_t> from(kColourBytes, 1);
    std::vector<uint8_t> to(kColourBytes, 2);
    std::vector<double> samples;
    for (int i = 0; i < kPlainCopySamples; ++i) {
        const double start = cpuSeconds();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        samples.push_back(cpuSeconds() - start);
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// The row's mean CPU time per frame in plain copies; set after its loop.
void reportPlainCopies(benchmark::State &state, double plainCopy, double cpuSecondsSpent)
{
    if (state.iterations() == 0 || plainCopy <= 0)
        return;
    state.counters["x_plain_copy"] = cpuSecondsSpent / double(state.iterations()) / plainCopy;
}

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

    const double plainCopy = plainCopySeconds();
    const double start = cpuSeconds();
    for (auto _ : state) {
        TestControl::pushFrame(setup.serial, frame);
        if (!camera->copyFrame(taken.data()))
            state.SkipWithError("frame lost");
        benchmark::DoNotOptimize(taken.data());
    }
    reportPlainCopies(state, plainCopy, cpuSeconds() - start);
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

// The driver's part alone: a 24-bit frame as the library hands it over,
// into the frame buffer, out again through copyFrame's take. The library's
// own processing is left out of every row.
template <typename Write>
void callbackToCopyFrame(benchmark::State &state, FrameBuffer &frames, Write &&write)
{
    std::vector<uint8_t> taken(kColourBytes);
    const double plainCopy = plainCopySeconds();
    const double start = cpuSeconds();
    for (auto _ : state) {
        write();
        if (!frames.take(taken.data()))
            state.SkipWithError("frame lost");
        benchmark::DoNotOptimize(taken.data());
    }
    reportPlainCopies(state, plainCopy, cpuSeconds() - start);
    state.SetBytesProcessed(int64_t(state.iterations()) * kColourBytes);
}

std::vector<uint8_t> processedFrame()
{
    std::vector<uint8_t> processed(kRgb24Bytes);
    for (size_t i = 0; i < processed.size(); ++i)
        processed[i] = uint8_t(i * 13);
    return processed;
}

void unpackRgb24(uchar *dst, const uchar *rgb24, int width, int height)
{
    rgb24ToRgb32(dst, rgb24, width, height);
}

// MindVision and Hikrobot: the library processes into the staging area,
// the take converts.
void BM_CallbackToCopyFrame(benchmark::State &state)
{
    const std::vector<uint8_t> processed = processedFrame();
    FrameBuffer frames;
    frames.allocate(kColourBytes);
    // Both staging areas hold a processed frame, as the library leaves them.
    for (int i = 0; i < 2; ++i) {
        std::memcpy(frames.stagingArea(kRgb24Bytes), processed.data(), processed.size());
        frames.handOverStaged(unpackRgb24, kWidth, kHeight);
    }
    callbackToCopyFrame(state, frames, [&frames] {
        frames.stagingArea(kRgb24Bytes);
        frames.handOverStaged(unpackRgb24, kWidth, kHeight);
    });
}

// Do3think: the library's frame is good only during the callback, which
// copies it into the staging area; the take converts.
void BM_CallbackToCopyFrame_copiedIn(benchmark::State &state)
{
    const std::vector<uint8_t> processed = processedFrame();
    FrameBuffer frames;
    frames.allocate(kColourBytes);
    callbackToCopyFrame(state, frames, [&frames, &processed] {
        std::memcpy(frames.stagingArea(kRgb24Bytes), processed.data(), processed.size());
        frames.handOverStaged(unpackRgb24, kWidth, kHeight);
    });
}

void BM_CallbackToCopyFrame_reference(benchmark::State &state)
{
    const std::vector<uint8_t> processed = processedFrame();
    FrameBuffer frames;
    frames.allocate(kColourBytes);
    std::vector<uint8_t> conversion;
    callbackToCopyFrame(state, frames, [&] {
        reference::writeColourFrame(frames, conversion, processed.data(), kWidth, kHeight);
    });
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
BENCHMARK(BM_CallbackToCopyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackToCopyFrame_copiedIn)->Name("BM_CallbackToCopyFrame/copied_in")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackToCopyFrame_reference)->Name("BM_CallbackToCopyFrame/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyColourFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
