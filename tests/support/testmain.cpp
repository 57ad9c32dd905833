#include <QApplication>

#include <gtest/gtest.h>

// ThreadSanitizer suppressions of every test program built with MOULD_TSAN
// (here, beside main, so the linker always takes them). They add to those of
// tests/tsan.supp, which CTest hands every test and the programs it starts
// through TSAN_OPTIONS, and also hold for a test program run by hand.
// Libraries built without ThreadSanitizer synchronise through futexes it
// cannot see, so their own memory accesses across their threads read as
// races; only what those libraries do themselves is suppressed, never a
// report about the program's own accesses.
#if defined(__SANITIZE_THREAD__)

extern "C" const char *__tsan_default_suppressions()
{
    return
        // Aravis and GLib/GIO: stream, heartbeat and socket threads, the
        // fake camera's register memory.
        "called_from_lib:libaravis-0.8.so.0\n"
        "called_from_lib:libglib-2.0.so.0\n"
        "called_from_lib:libgio-2.0.so.0\n"
        // GObject's type system takes its locks in either order when classes
        // are first made.
        "deadlock:libgobject-2.0.so.0\n"
        // OpenCV converts images on TBB's threads, and reads and writes image
        // files through GDAL, whose locks nest in both orders.
        "called_from_lib:libtbb.so.12\n"
        "deadlock:libgdal.so.32\n"
        // Qt converts images in its thread pool and tears the pool down on
        // its own.
        "called_from_lib:libQt5Core.so.5\n"
        "called_from_lib:libQt5Gui.so.5\n";
}

#endif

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
    return RUN_ALL_TESTS();
}
