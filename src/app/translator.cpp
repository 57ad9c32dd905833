#include "app/translator.h"

#include "base/texttable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

namespace {
constexpr char kEnglishTranslation[] = "./Translator/tr_en.qm";
}

bool installEnglishTranslator(QCoreApplication &app, int language)
{
    if (language != LangEnglish || !QFileInfo::exists(QString::fromLatin1(kEnglishTranslation)))
        return false;
    auto *translator = new QTranslator(&app);
    // An unreadable file leaves an empty translator: the screens then show
    // their source texts, as without one.
    translator->load(QString::fromLatin1(kEnglishTranslation));
    app.installTranslator(translator);
    return true;
}
