#include "translator.h"
#include "workdir.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

TEST_F(WorkDirTest, onlyEnglishInstallsTheScreenTranslator)
{
    auto installed = [] { return qApp->findChildren<QTranslator *>().size(); };
    const int before = installed();
    for (int language : {0, 1, 2, 3})
        EXPECT_FALSE(installEnglishTranslator(*qApp, language)) << "no file, language " << language;

    writeFile("Translator/tr_en.qm", "not a real catalogue");
    for (int language : {0, 2, 3})
        EXPECT_FALSE(installEnglishTranslator(*qApp, language)) << language;
    EXPECT_EQ(installed(), before);

    EXPECT_TRUE(installEnglishTranslator(*qApp, 1));
    EXPECT_EQ(installed(), before + 1);
}

}  // namespace
