/*
 * Writes the CSV through a QSaveFile. The header goes first, then walkResultRows calls back once
 * per row, and each row that passes the description filter becomes one CRLF-terminated line. The
 * file takes its name only on commit, so a failed walk or write leaves an earlier result.csv in
 * place.
 */
#include "csvexport.h"

#include "results/resultfiles.h"
#include "results/resultwalk.h"

#include <QDir>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>

namespace {

const ResultColumns kColumns{ResultColumn::RoundStart, ResultColumn::DetectStart, ResultColumn::Camera,
                             ResultColumn::Detect,     ResultColumn::RoiDetail,   ResultColumn::RoiResult,
                             ResultColumn::Result,     ResultColumn::Description};
constexpr char kHeader[] = "roundstart,detectstart,idx_camera,idx_detect,roi_detail,roi_result,result,description";
// Index of ResultColumn::Description within kColumns. It has to follow any change in the order of
// kColumns, and kHeader has to follow too.
constexpr int kDescriptionColumn = 7;

QByteArray csvField(const QString &text)
{
    QByteArray field = text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

}  // namespace

CsvExportResult exportCsv(const ExportOptions &options, const QDate &today)
{
    CsvExportResult result;
    result.file = QDir(options.outputFolder).filePath(QString::fromLatin1(kCsvFileName));
    QSaveFile file(result.file);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("cannot write %1: %2").arg(result.file, file.errorString());
        return result;
    }
    file.write(kHeader);
    file.write("\r\n");
    const ResultFiles files(QDir::cleanPath(options.workingFolder));
    const WalkEnd end = walkResultRows(files, today, options.query, kColumns, [&](const QSqlQuery &row) {
        if (!options.description.isEmpty() && row.value(kDescriptionColumn).toString() != options.description)
            return;
        QByteArray line;
        for (int c = 0; c < kColumns.size(); ++c) {
            if (c > 0)
                line += ',';
            line += csvField(row.value(c).toString());
        }
        line += "\r\n";
        file.write(line);
        ++result.rows;
    });
    if (end == WalkEnd::Unreadable) {
        file.cancelWriting();
        result.error = QStringLiteral("a day file of the range could not be opened");
        return result;
    }
    if (!file.commit()) {
        result.error = QStringLiteral("cannot write %1: %2").arg(result.file, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}
