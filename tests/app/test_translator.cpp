/*
 * Tests installEnglishTranslator: it installs a translator into the application and returns true
 * only for language 1, and only when Translator/tr_en.qm exists, even if the file is not a valid
 * catalogue. Installed translators are counted as direct QTranslator children of qApp, so these
 * checks rely on the function parenting each translator to the application.
 */
#include "app/translator.h"
#include "workdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <memory>

namespace {

QList<QTranslator *> installedTranslators()
{
    // Only direct children count, so translators owned deeper in the object tree are ignored.
    return qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly);
}

TEST_F(WorkDirTest, onlyEnglishInstallsTheScreenTranslator)
{
    const int before = installedTranslators().size();
    for (int language : {0, 1, 2, 3})
        EXPECT_FALSE(installEnglishTranslator(*qApp, language)) << "no file, language " << language;

    writeFile("Translator/tr_en.qm", "not a real catalogue");
    for (int language : {0, 2, 3})
        EXPECT_FALSE(installEnglishTranslator(*qApp, language)) << language;
    EXPECT_EQ(installedTranslators().size(), before);

    EXPECT_TRUE(installEnglishTranslator(*qApp, 1));
    EXPECT_EQ(installedTranslators().size(), before + 1);
    // Deleting the translator also uninstalls it, leaving the application as the next test
    // expects.
    delete installedTranslators().last();
}

// The working folder the set-up prepares carries the English translation
// the build made, and the program's English screens get their words from it.
TEST_F(WorkDirTest, theSetUpFolderGivesTheEnglishScreensTheirWords)
{
    // Builds the working folder the program uses, including the translation the build made.
    prepareWorkFolder();
    ASSERT_TRUE(QFile::exists(path("Translator/tr_en.qm")));
    const QList<QTranslator *> before = installedTranslators();

    for (int language : {0, 2, 3}) {
        EXPECT_FALSE(installEnglishTranslator(*qApp, language)) << language;
        // Without an installed translator, translate returns the source text unchanged.
        EXPECT_EQ(QCoreApplication::translate("okbtn", "确定"), QStringLiteral("确定")) << language;
    }
    ASSERT_TRUE(installEnglishTranslator(*qApp, 1));
    // Owning the new translator ends its installation when the test returns.
    const std::unique_ptr<QTranslator> installed(installedTranslators().last());
    EXPECT_FALSE(before.contains(installed.get()));
    // Both look-ups use their own context, so the installed file must carry entries for both
    // "okbtn" and "SystemParamDialog".
    EXPECT_EQ(QCoreApplication::translate("okbtn", "确定"), QStringLiteral("OK"));
    EXPECT_EQ(QCoreApplication::translate("SystemParamDialog", "参数设置"), QStringLiteral("Settings"));
}

}  // namespace
