#include "fuzztargets.h"
#include "fuzztable.h"

#include "params/paramrows.h"
#include "params/systemparam.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstring>

namespace {

const QString kTable = QStringLiteral("sysparam");

// The start reads and writes the group index file in the working folder:
// one of the run's own (the corpus replay goes back to its own after).
void enterOwnFolder()
{
    static QTemporaryDir folder;
    FUZZ_CHECK(QDir::setCurrent(folder.path()));
}

SystemParam load(ParamLoadResult *result)
{
    SystemParam record;
    std::memset(&record, 0, sizeof record);
    InitSystemParam(&record);
    *result = SystemParam::LoadFromDb(&record, fuzztable::query());
    return record;
}

}  // namespace

int fuzzParamRows(const uint8_t *data, size_t size)
{
    enterOwnFolder();
    // Line i holds the value of the i-th row the loader reads; a line that
    // is only "-" leaves its row out.
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), int(size)).split('\n');
    fuzztable::Rows rows;
    const std::vector<const char *> &names = paramRowLoadOrder();
    for (size_t i = 0; i < names.size() && int(i) < lines.size(); ++i) {
        if (lines.at(int(i)) != "-")
            rows.append({QString::fromLatin1(names[i]), QString::fromUtf8(lines.at(int(i)))});
    }
    fuzztable::fill(kTable, rows);

    ParamLoadResult first;
    SystemParam record = load(&first);
    FUZZ_CHECK(first.readable);
    FUZZ_CHECK(first.language >= 0 && first.language <= 3);

    // Saved and loaded again, every row says what was saved.
    FUZZ_CHECK(SystemParam::SaveToDb(&record, fuzztable::query(), first.language));
    const fuzztable::Rows saved = fuzztable::read(kTable);
    ParamLoadResult second;
    SystemParam again = load(&second);
    FUZZ_CHECK(second.readable && second.damagedRows.isEmpty());
    FUZZ_CHECK(second.language == first.language);
    FUZZ_CHECK(second.outOfRange.isEmpty());
    int language = first.language;
    int languageAgain = second.language;
    const std::vector<ParamRow> rowsFirst = paramRows(record, language);
    const std::vector<ParamRow> rowsAgain = paramRows(again, languageAgain);
    for (const char *name : paramRowSaveOrder())
        FUZZ_CHECK(paramRowText(rowsFirst, record, name) == paramRowText(rowsAgain, again, name));
    FUZZ_CHECK(SystemParam::SaveToDb(&again, fuzztable::query(), second.language));
    FUZZ_CHECK(fuzztable::read(kTable) == saved);
    return 0;
}
