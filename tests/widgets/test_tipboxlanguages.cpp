#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/widgetresources.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

// A prompt box in each interface language, with the program's own texts:
// every character must come from a face that has a glyph for it, so the
// panel never shows empty boxes. With MOULD_SCREENSHOT_DIR set the boxes are
// written there as pictures for a person to look at.
namespace {

constexpr int kWarningRow = 115;   // two lines, a placeholder, full-width punctuation
constexpr int kPasswordRow = 357;  // the login box's wrong-password prompt

class TipboxLanguages : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        initWidgetResources();
        fillTextTable();
        Language = GetParam();
    }
    void TearDown() override { Language = 0; }
};

TEST_P(TipboxLanguages, everyCharacterHasAGlyph)
{
    for (int row : {kWarningRow, kPasswordRow}) {
        const QString text = textRow(row).arg(QStringLiteral("2"));
        ASSERT_FALSE(text.isEmpty()) << "row " << row << " language " << GetParam();

        tipbox box(2);
        box.setText(text);
        // The face the box paints its text with.
        const QFont face(QStringLiteral("SimHei"));
        const QFontMetrics metrics(face);
        for (const uint c : text.toUcs4()) {
            if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control)
                continue;
            EXPECT_TRUE(metrics.inFontUcs4(c))
                << "U+" << std::hex << c << " of row " << std::dec << row << " in " << QFontInfo(face).family().toStdString();
        }

        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            box.grab().save(QDir(dir).filePath(QStringLiteral("tipbox-row%1-lang%2.png").arg(row).arg(GetParam())));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, TipboxLanguages, ::testing::Values(0, 1, 2, 3));

}  // namespace
