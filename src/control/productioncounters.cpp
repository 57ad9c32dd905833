#include "productioncounters.h"

#include "atomicfile.h"

#include <QFile>
#include <QList>

ProductionCounters Counters = {};

namespace {

int32_t cameraCount(int32_t value)
{
    return (value < 0 || value > ProductionCounters::kMaxCameraCount) ? 0 : value;
}

}  // namespace

QByteArray ProductionCounters::toText() const
{
    QByteArray text;
    auto put = [&text](int32_t value) { text += QByteArray::number(value) + ' '; };
    for (int c = 0; c < kCameras; ++c) {
        put(cameraTotal[c]);
        put(cameraNg[c]);
    }
    put(total);
    put(ng);
    return text;
}

ProductionCounters ProductionCounters::fromText(const QByteArray &text)
{
    const QList<QByteArray> words = text.simplified().split(' ');
    auto number = [&words](int i) {
        bool ok = false;
        const int32_t value = i < words.size() ? words.at(i).toInt(&ok) : 0;
        return ok ? value : 0;
    };
    ProductionCounters counters = {};
    for (int c = 0; c < kCameras; ++c) {
        counters.cameraTotal[c] = cameraCount(number(2 * c));
        counters.cameraNg[c] = cameraCount(number(2 * c + 1));
    }
    counters.total = number(2 * kCameras);
    counters.ng = number(2 * kCameras + 1);
    return counters;
}

ProductionCounters readCountFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProductionCounters{};
    return ProductionCounters::fromText(file.readAll());
}

bool writeCountFile(const ProductionCounters &counters, const QString &path)
{
    return writeFileAtomically(path, counters.toText());
}
