/*
 * Packs and unpacks the {"detect", "funcNO"} temperature query and routes it to a camera's measure
 * function. answerMeasureQuery parses the request with fromVariant and writes the measure
 * function's answer into the caller's QVariant. measureReplyOf reads that variant back as a JSON
 * object.
 */
#include "cameras/measurequery.h"

#include <QVariantMap>

namespace {

const QString kDetectKey = QStringLiteral("detect");
const QString kRoiKey = QStringLiteral("funcNO");

}  // namespace

QVariant MeasureQuery::toVariant() const
{
    return QVariant(QJsonObject{{kDetectKey, detect}, {kRoiKey, roi}});
}

std::optional<MeasureQuery> MeasureQuery::fromVariant(const QVariant &request)
{
    // A request that is not a QJsonObject goes through toMap; a variant that is not a map yields
    // an empty map, so both lookups below fail.
    const QJsonObject object = request.userType() == QMetaType::QJsonObject
                                   ? request.toJsonObject()
                                   : QJsonObject::fromVariantMap(request.toMap());
    const QJsonValue detect = object.value(kDetectKey);
    const QJsonValue roi = object.value(kRoiKey);
    // isDouble accepts any JSON number, which is how QJsonValue stores integers.
    if (!detect.isDouble() || !roi.isDouble())
        return std::nullopt;
    return MeasureQuery{detect.toInt(), roi.toInt()};
}

// An invalid variant (a result nothing wrote) or any type other than an object or a map gives
// nothing.
std::optional<QJsonObject> measureReplyOf(const QVariant &result)
{
    if (result.userType() == QMetaType::QJsonObject)
        return result.toJsonObject();
    if (result.userType() == QMetaType::QVariantMap)
        return QJsonObject::fromVariantMap(result.toMap());
    return std::nullopt;
}

void answerMeasureQuery(const QVariant &request, QVariant *result, int flag,
                        const std::function<std::optional<QJsonObject>(const MeasureQuery &)> &measure)
{
    // A nonzero flag or a null result leaves everything untouched.
    if (flag != 0 || !result)
        return;
    const std::optional<MeasureQuery> query = MeasureQuery::fromVariant(request);
    if (!query)
        return;
    if (const std::optional<QJsonObject> answer = measure(*query))
        *result = QVariant(*answer);
}
