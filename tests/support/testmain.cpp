#include "childsanitizerreports.h"

#include <QApplication>

#include <gtest/gtest.h>

// One application object for the whole test program; widget tests run on
// the offscreen platform.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Camera discovery in tests never searches the machine's networks or
    // USB buses; a test chooses its cameras itself.
    if (qEnvironmentVariableIsEmpty("MOULD_CAMERA_SCAN"))
        qputenv("MOULD_CAMERA_SCAN", "off");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (ChildSanitizerReports::active())
        ::testing::AddGlobalTestEnvironment(new ChildSanitizerReports);  // gtest owns it
    return RUN_ALL_TESTS();
}
