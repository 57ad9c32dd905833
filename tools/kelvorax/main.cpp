#include "csvexport.h"
#include "exportoptions.h"
#include "results/resultexport.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

// kelvorax -t <start> <end> -c <camera> -d <position> -dir <folder>/ -w <working folder>/ [-detail <text>]
// Exports the result rows of the range as CSV and ends with the line
// "export finished" when everything was written; exit code 0, else 1 (2 for
// a command line it cannot read).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QString error;
    const std::optional<ExportOptions> options = parseExportOptions(app.arguments().mid(1), &error);
    if (!options) {
        out << "kelvorax: " << error << "\r\n"
            << "usage: kelvorax -t <start> <end> -c <camera> -d <position> -dir <folder>/ -w <working folder>/ "
               "[-detail <description>]\r\n";
        return 2;
    }
    const CsvExportResult result = exportCsv(*options, QDate::currentDate());
    if (!result.ok) {
        out << "kelvorax: " << result.error << "\r\n";
        return 1;
    }
    out << "exported " << result.rows << " rows to " << result.file << "\r\n" << kExportFinishedLine;
    out.flush();
    return 0;
}
