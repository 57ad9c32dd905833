#pragma once

#include "results/resultrecords.h"

#include <optional>

// The text forms of the store's keys and their reading. Numbers are read
// between the separators, so a ROI index of 10 or more reads as itself.
struct SeriesKeyParts {
    int camera = 0;
    int detect = 0;
    int roi = 0;
};

QString seriesKeyText(int camera, int detect, int roi);
std::optional<SeriesKeyParts> parseSeriesKey(const QString &key);

QString resultKeyText(const ResultKey &key);
std::optional<ResultKey> parseResultKey(const QString &key);
