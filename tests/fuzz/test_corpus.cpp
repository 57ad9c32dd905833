/*
 * Replays the stored fuzz corpus through the fuzz entry points under GoogleTest and keeps it in
 * step with the unit tests' Modbus and IO cases. Each corpus folder holds one entry point's
 * inputs. A broken promise aborts the process, so the last printed name identifies the input. The
 * case tests run every test case through the entry points and require each malformed case to exist
 * as a stored file, optionally writing missing ones.
 */
#include "fuzztargets.h"
#include "iocases.h"
#include "modbuscases.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using casebytes::Bytes;
using casebytes::join;
using Entry = std::function<int(const uint8_t *, size_t)>;

// Root of the corpus, one folder per entry point, given by the MOULD_FUZZ_CORPUS macro.
const QString kCorpus = QStringLiteral(MOULD_FUZZ_CORPUS);
const QString kModbusCorpus = QStringLiteral("modbusframing");
const QString kIoCorpus = QStringLiteral("ioreplyscanner");

// A test case as a stored input: "case-" and its name in lower-case words.
struct StoredCase {
    QString corpus;
    QString file;
    Bytes bytes;
};

QString fileFor(const std::string &name)
{
    QString slug = QString::fromStdString(name).toLower();
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    // For example, "Reply Bad CRC!" becomes "reply-bad-crc-" after the replace, and
    // "case-reply-bad-crc" once the dash at either end is removed.
    return QStringLiteral("case-") + slug.remove(QRegularExpression(QStringLiteral("^-|-$")));
}

std::vector<StoredCase> malformedCases()
{
    std::vector<StoredCase> cases;
    for (const modbuscases::StreamCase &c : modbuscases::streamCases()) {
        // Only malformed Modbus cases are stored, while every IO damaged reply and scan case is.
        if (c.malformed)
            cases.push_back({kModbusCorpus, fileFor(c.name), join(c.arrivals)});
    }
    for (const iocases::DamagedReply &c : iocases::damagedReplies())
        cases.push_back({kIoCorpus, fileFor("reply " + c.name), c.bytes});
    for (const iocases::ScanCase &c : iocases::scanCases())
        cases.push_back({kIoCorpus, fileFor("stream " + c.name), join(c.chunks)});
    return cases;
}

int replay(const QString &corpus, const Entry &entry)
{
    const QDir folder(QDir(kCorpus).filePath(corpus));
    int replayed = 0;
    // Files are replayed in name order, and the returned count lets a test require a minimum
    // corpus size.
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        // A broken promise aborts: the last name printed is the input.
        std::fprintf(stderr, "replaying %s/%s\n", qPrintable(corpus), qPrintable(name));
        entry(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        ++replayed;
    }
    return replayed;
}

TEST(FuzzCorpus, StoredModbusInputsKeepTheFramingPromises)
{
    EXPECT_GE(replay(kModbusCorpus, fuzzModbusFraming), 20);
}

TEST(FuzzCorpus, StoredIoReplyInputsKeepTheScannerPromises)
{
    EXPECT_GE(replay(kIoCorpus, fuzzIoReplyScanner), 15);
}

// Every other parser's stored inputs, each folder with its entry point.
TEST(FuzzCorpus, StoredInputsOfEveryParserKeepItsPromises)
{
    struct Stored {
        const char *corpus;
        Entry entry;
    };
    const Stored stored[] = {
        {"thermalreply", fuzzThermalReply}, {"thermalstream", fuzzThermalStream},
        {"resultjson", fuzzResultJson},     {"countfile", fuzzCountFile},
        {"nghold", fuzzNgHold},             {"updateindex", fuzzUpdateIndex},
        {"agentreport", fuzzAgentReport},   {"publishconfig", fuzzPublishConfig},
        {"paramrows", fuzzParamRows},       {"roirows", fuzzRoiRows},
        {"templateimage", fuzzTemplateImage}, {"frameimage", fuzzFrameImage},
    };
    const QString workFolder = QDir::currentPath();
    for (const Stored &s : stored) {
        EXPECT_GE(replay(QString::fromLatin1(s.corpus), s.entry), 3) << s.corpus;
        // Some entry points change the working folder, so it is restored before the next corpus.
        QDir::setCurrent(workFolder);
    }
}

TEST(FuzzCorpus, EveryCaseOfTheTestsKeepsThePromises)
{
    // Every case runs, valid ones too, without needing a stored file.
    for (const modbuscases::StreamCase &c : modbuscases::streamCases()) {
        const Bytes bytes = join(c.arrivals);
        fuzzModbusFraming(bytes.data(), bytes.size());
    }
    for (const iocases::DamagedReply &c : iocases::damagedReplies())
        fuzzIoReplyScanner(c.bytes.data(), c.bytes.size());
    for (const iocases::ScanCase &c : iocases::scanCases()) {
        const Bytes bytes = join(c.chunks);
        fuzzIoReplyScanner(bytes.data(), bytes.size());
    }
}

// MOULD_FUZZ_CORPUS_WRITE=1 stores a missing case (after a new one was
// added to the tests).
TEST(FuzzCorpus, EveryMalformedCaseOfTheTestsIsAStoredInput)
{
    const bool write = qEnvironmentVariable("MOULD_FUZZ_CORPUS_WRITE") == QLatin1String("1");
    for (const StoredCase &c : malformedCases()) {
        const QString path = QDir(QDir(kCorpus).filePath(c.corpus)).filePath(c.file);
        const QByteArray expected(reinterpret_cast<const char *>(c.bytes.data()), int(c.bytes.size()));
        QFile file(path);
        // Only a missing file is written; an existing one is never overwritten, so a changed case
        // still fails the comparison below.
        if (write && !file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(expected);
            file.close();
        }
        // A missing file ends the test at the first such case.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString() << " is missing";
        EXPECT_EQ(file.readAll(), expected) << path.toStdString();
    }
}

}  // namespace
