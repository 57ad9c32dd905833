/*
 * Checks HostIdentity's readers: the board serial as the trimmed first line of a file, the Serial
 * line found anywhere in a cpuinfo-style file, a sixteen-digit upper-case hex processor id on x86,
 * and a test seam that replaces both values read() returns until it is cleared with std::nullopt.
 */
#include "hostidentity.h"
#include "workdir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class HostIdentityTest : public WorkDirTest
{
protected:
    void TearDown() override
    {
        // Clearing the seam here keeps a failed test from leaving replaced values for the next
        // one.
        HostIdentity::setSourcesForTesting(std::nullopt);
        WorkDirTest::TearDown();
    }
};

TEST_F(HostIdentityTest, theBoardSerialIsTheTrimmedFirstLineAndEmptyWhenUnreadable)
{
    writeFile(QStringLiteral("board_serial"), "  PM1234567 \n");
    EXPECT_EQ(HostIdentity::boardSerial(path(QStringLiteral("board_serial"))), QStringLiteral("PM1234567"));
    EXPECT_TRUE(HostIdentity::boardSerial(path(QStringLiteral("missing"))).isEmpty());
}

TEST_F(HostIdentityTest, aCpuInfoSerialLineIsFoundAnywhereInTheFile)
{
    writeFile(QStringLiteral("cpuinfo"), "processor\t: 0\nHardware\t: BCM2835\nSerial\t\t: 00000000a1b2c3d4\n");
    EXPECT_EQ(HostIdentity::cpuInfoSerial(path(QStringLiteral("cpuinfo"))), QStringLiteral("00000000a1b2c3d4"));
    writeFile(QStringLiteral("cpuinfo"), "processor\t: 0\nmodel name\t: x\n");
    EXPECT_TRUE(HostIdentity::cpuInfoSerial(path(QStringLiteral("cpuinfo"))).isEmpty());
}

TEST_F(HostIdentityTest, theProcessorIdIsSixteenUpperCaseHexDigitsOnThisMachine)
{
#if defined(__x86_64__) || defined(__i386__)
    // A cpuinfo path that does not exist means the id must come from the processor itself.
    const QString id = HostIdentity::processorId(path(QStringLiteral("no-cpuinfo")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(id).hasMatch()) << qPrintable(id);
#else
    GTEST_SKIP() << "no processor identification instruction";
#endif
}

// Values this machine cannot have (its board serial is mostly unreadable,
// so an empty one would prove nothing), and gone again with the seam.
TEST_F(HostIdentityTest, theTestSeamReplacesBothSources)
{
    HostIdentity::setSourcesForTesting(HostIdentity::Sources{QStringLiteral("P"), QStringLiteral("seam board")});
    EXPECT_EQ(HostIdentity::read().processorId, QStringLiteral("P"));
    EXPECT_EQ(HostIdentity::read().boardSerial, QStringLiteral("seam board"));

    HostIdentity::setSourcesForTesting(std::nullopt);
    // Checked with NE rather than against real values, which differ from machine to machine.
    EXPECT_NE(HostIdentity::read().processorId, QStringLiteral("P"));
    EXPECT_NE(HostIdentity::read().boardSerial, QStringLiteral("seam board"));
}

}  // namespace
