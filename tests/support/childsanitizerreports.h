#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// ThreadSanitizer's reports of the programs a test starts (the monitor, the
// board simulator, the setup tool...). They would go to the program's own
// output, which a test shows only when it failed; instead each program
// writes them into a file of a folder of the test program's own, and every
// file found at the end fails the test program. A no-op in other builds.
class ChildSanitizerReports : public ::testing::Environment
{
public:
    // Whether this build reports this way (ThreadSanitizer).
    static bool active();

    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<QTemporaryDir> folder;
};
