#include "fuzztargets.h"

#include "control/ngholdrecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One folder for the whole run: a file is written and read per input.
const QString &holdPath()
{
    static QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QString::fromLatin1(NgHoldRecord::kFile));
    return path;
}

}  // namespace

int fuzzNgHold(const uint8_t *data, size_t size)
{
    const QString &path = holdPath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    NgHoldRecord record;
    const NgHoldRecord::State state = NgHoldRecord::load(&record, path);
    FUZZ_CHECK(state != NgHoldRecord::State::None);
    if (state == NgHoldRecord::State::Damaged) {
        // A hold of unknown extent holds the cavity of every camera.
        FUZZ_CHECK(record.position == 1 && record.ngCameras == 0xFF);
        return 0;
    }
    FUZZ_CHECK(record.position >= 0 && record.position <= 7);
    FUZZ_CHECK(record.kind == 0 || record.kind == 1);
    FUZZ_CHECK(record.station == 0 || record.station == 1);
    FUZZ_CHECK(record.ngCameras <= 0xFF);
    FUZZ_CHECK(record.cause == NgHoldRecord::Cause::NgCameras || record.cause == NgHoldRecord::Cause::LinkInterrupted);
    // Saved and read again it is the same hold.
    FUZZ_CHECK(record.save(path));
    NgHoldRecord again;
    FUZZ_CHECK(NgHoldRecord::load(&again, path) == NgHoldRecord::State::Held);
    FUZZ_CHECK(again.position == record.position && again.kind == record.kind && again.station == record.station
               && again.ngCameras == record.ngCameras && again.cause == record.cause);
    FUZZ_CHECK(again.since == record.since || (!again.since.isValid() && !record.since.isValid()));
    return 0;
}
