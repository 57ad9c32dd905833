#include "base/atomicfile.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using AtomicFileTest = WorkDirTest;

TEST_F(AtomicFileTest, replacesTheWholeFile)
{
    writeFile("sysadd.txt", "3\n");
    ASSERT_TRUE(writeFileAtomically(path("sysadd.txt"), "12\n"));
    EXPECT_EQ(readFile("sysadd.txt"), "12\n");
}

// Limits the size of files this process may write, as a full disk would;
// writes past it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// Small writes are buffered and only fail when flushed; large ones fail at
// once. Either way the old file stays and the failure is reported.
TEST_F(AtomicFileTest, aWriteThatDoesNotFitFailsAndKeepsTheOldFile)
{
    for (const QByteArray &contents : {QByteArray("12\n"), QByteArray(64 * 1024, '7')}) {
        writeFile("sysadd.txt", "3\n");
        bool written = true;
        {
            FileSizeLimit full(0);
            written = writeFileAtomically(path("sysadd.txt"), contents);
        }
        EXPECT_FALSE(written) << contents.size() << " bytes";
        EXPECT_EQ(readFile("sysadd.txt"), "3\n") << contents.size() << " bytes";
    }
}

}  // namespace
