// The start of a libFuzzer program on Qt: an application object for what
// needs one (the SQL drivers), and the parsers' log lines dropped, as every
// damaged input writes one (MOULD_FUZZ_LOG=1 keeps them, to look into a
// finding).
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    if (qEnvironmentVariable("MOULD_FUZZ_LOG") != QLatin1String("1"))
        qInstallMessageHandler(dropMessage);
    return 0;
}

// Qt 5.15's JSON parser leaks the array or object value of a key that comes
// twice in one object ({"a":[1],"a":2}); not ours to mend, and any input
// reaches it. Qt is built without frame pointers, so such a leak's stack
// ends inside Qt Core and is known only by that library's name; a leak of
// ours is still reported from the frame that allocated it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n";
}
