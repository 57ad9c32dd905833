/*
 * Turns ThreadSanitizer's reports from started programs into failures. SetUp points every child at
 * a temporary folder through the options variable, and TearDown fails the test program once for
 * each report file found there. Outside that build, SetUp returns before making the folder, so
 * TearDown returns at once.
 */
#include "childsanitizerreports.h"

#include <QDir>
#include <QFile>

namespace {

constexpr char kOptionsVariable[] = "TSAN_OPTIONS";
constexpr char kReportPrefix[] = "report";  // the runtime appends ".<pid>"

}  // namespace

bool ChildSanitizerReports::active()
{
#if defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

void ChildSanitizerReports::SetUp()
{
    if (!active())
        return;
    folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder->isValid()) << "no folder for the started programs' reports";
    // Children inherit the options this program was started with (CTest
    // sets them; by hand, its built-in ones), plus where to write.
    QByteArray options = qgetenv(kOptionsVariable);
#if defined(MOULD_TSAN_OPTIONS)
    // An options variable that is already set wins over the built-in options.
    if (options.isEmpty())
        options = MOULD_TSAN_OPTIONS;
#endif
    // With no options inherited or built in, trimmed() drops the leading space and leaves only the
    // log_path setting.
    options += " log_path=" + QFile::encodeName(folder->filePath(QString::fromLatin1(kReportPrefix)));
    qputenv(kOptionsVariable, options.trimmed());
}

void ChildSanitizerReports::TearDown()
{
    if (!folder)
        return;
    const QFileInfoList reports = QDir(folder->path()).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &report : reports) {
        QFile file(report.filePath());
        // A report that cannot be opened still fails the test, with a placeholder in place of its
        // text.
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
        ADD_FAILURE() << "a program this test started reported (" << report.fileName().toStdString() << "):\n"
                      << text.toStdString();
    }
}
