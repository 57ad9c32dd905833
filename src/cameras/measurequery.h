#pragma once

#include <QJsonObject>
#include <QVariant>

#include <functional>
#include <optional>

// The temperature query of a ROI as the cameras take it (queryMeasure):
// {"detect": detection position, "funcNO": ROI number}.
struct MeasureQuery {
    int detect = 0;
    int roi = 0;

    QVariant toVariant() const;
    // From a QJsonObject or a QVariantMap; nothing when either member is
    // missing or not a number.
    static std::optional<MeasureQuery> fromVariant(const QVariant &request);
};

// A camera's reply as a JSON object; nothing when the result was left
// untouched (no measurement) or is not an object.
std::optional<QJsonObject> measureReplyOf(const QVariant &result);

// A thermal camera's queryMeasure: with flag 0 and a well-formed request,
// *result receives what measure answers; no answer leaves it untouched.
void answerMeasureQuery(const QVariant &request, QVariant *result, int flag,
                        const std::function<std::optional<QJsonObject>(const MeasureQuery &)> &measure);
