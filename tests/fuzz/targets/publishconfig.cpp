/*
 * Reads a JSON object as the publishing configuration into both beans. It checks that what each
 * bean saves parses back, reports no problems and saves again byte for byte. Inputs that are not a
 * JSON object are skipped.
 */
#include "fuzztargets.h"

#include "publish/iot2bean.h"
#include "publish/viewwatchbean.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text the configuration file is written with reads back as JSON.
QJsonObject readBack(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
    return document.object();
}

void checkIot(const QJsonObject &root)
{
    Iot2BeanNS::Iot2Bean bean;
    // The problem list for arbitrary input is not checked; the call only runs over it.
    bean.configProblems(root);
    bean.loadConfig(root);
    const Iot2BeanConfig config = bean.config();
    FUZZ_CHECK(config.localIotProcessPort >= 1 && config.localIotProcessPort <= 65535);
    // What is saved is read again as it was saved.
    const QByteArray saved = config.toJson().indented();
    const QJsonObject section = readBack(saved);
    // A round trip through the config type alone must keep the exact indented text.
    FUZZ_CHECK(Iot2BeanConfig::fromJson(section).toJson().indented() == saved);
    Iot2BeanNS::Iot2Bean again;
    QJsonObject savedRoot;
    // The bean reads its section under its own name, so the saved section is wrapped that way.
    savedRoot.insert(again.name(), section);
    FUZZ_CHECK(again.configProblems(savedRoot).isEmpty());
}

void checkViewWatch(const QJsonObject &root)
{
    ViewWatchBean bean;
    bean.configProblems(root);
    bean.loadConfig(root);
    const QByteArray saved = bean.saveConfig().indented();
    const QJsonObject section = readBack(saved);
    ViewWatchBean again;
    QJsonObject savedRoot;
    savedRoot.insert(again.name(), section);
    FUZZ_CHECK(again.configProblems(savedRoot).isEmpty());
    // Loading its own saved text must give the same saved text.
    again.loadConfig(savedRoot);
    FUZZ_CHECK(again.saveConfig().indented() == saved);
}

}  // namespace

int fuzzPublishConfig(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return 0;
    checkIot(document.object());
    checkViewWatch(document.object());
    return 0;
}
