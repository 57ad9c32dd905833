#pragma once

// A sanitizer build runs the programs several times slower (the thread
// checker checks every memory access, a frame copy's most of all). What a
// test allows for the programs' own pace - the deadlines of its waits, the
// time it gives a program to start or to notice an input or a picture - is
// multiplied by this; the machine's delays and the bounds on them are not.
#if defined(__SANITIZE_THREAD__)
constexpr int kBuildSlowdown = 6;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kBuildSlowdown = 2;
#else
constexpr int kBuildSlowdown = 1;
#endif

// How long a test waits for what a program will do on its own (start, bring
// its IO link up, answer, find its cameras) before it calls that a hang:
// long enough for a loaded machine whose camera discovery is slow, so that
// it catches nothing but a hang. A test that passes never waits it out.
constexpr int kHangWaitMs = 180000 * kBuildSlowdown;
