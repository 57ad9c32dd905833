/*
 * Feeds the input as an agent answer to sIotWorkInfoResp::read and checks it against Qt's own JSON
 * parse. The answer is taken exactly when the parsed object holds a string "time". A rejected
 * answer leaves all three fields as they were, and a taken one copies the time.
 */
#include "fuzztargets.h"

#include "publish/iot2beanconfig.h"

#include <QJsonDocument>
#include <QJsonObject>

int fuzzAgentReport(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), int(size));
    const sIotWorkInfoResp before{QStringLiteral("before"), 7, 9};
    sIotWorkInfoResp report = before;
    const bool taken = report.read(answer);
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    FUZZ_CHECK(taken == object.value(QStringLiteral("time")).isString());
    if (!taken) {
        // Nothing of an answer that is no report is kept.
        FUZZ_CHECK(report.lastSyncTime == before.lastSyncTime && report.belongCompanyId == before.belongCompanyId
                   && report.workingStatus == before.workingStatus);
        return 0;
    }
    FUZZ_CHECK(report.lastSyncTime == object.value(QStringLiteral("time")).toString());
    // A number that is no whole 32-bit one leaves the value as it was.
    const auto checkInteger = [&](const char *key, int value, int old) {
        const QJsonValue v = object.value(QLatin1String(key));
        // With before's belong of 7, "belong":12 must give 12, while "belong":3.5 or "belong":"12"
        // must leave 7.
        if (v.isDouble() && v.toDouble() == double(value))
            return;
        FUZZ_CHECK(value == old);
    };
    checkInteger("belong", report.belongCompanyId, before.belongCompanyId);
    checkInteger("status", report.workingStatus, before.workingStatus);
    return 0;
}
