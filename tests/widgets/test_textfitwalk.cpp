// The language walks' judge of fitting texts (tests/support/screentexts)
// on small screens made to show it: a caption cut at its left edge, at its
// right edge or at both is found wherever it is drawn, in a button or in a
// widget that paints its own words into a rectangle of its own.
#include "widgetfixture.h"

#include "screentexts.h"
#include "widgets/controls/colorbutton.h"

#include <QPainter>

#include <gtest/gtest-spi.h>

namespace {

constexpr char kCaption[] = "White spot area";

// Paints kCaption into a box narrower than it, well inside itself, the way
// a slider paints its caption and value.
class CaptionBox : public QWidget
{
public:
    CaptionBox(Qt::Alignment alignment, int boxWidthPx)
        : alignment(alignment), boxWidthPx(boxWidthPx)
    {
        resize(400, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(QRect(100, 0, boxWidthPx, height()), int(alignment | Qt::AlignVCenter),
                         QString::fromLatin1(kCaption));
    }

private:
    Qt::Alignment alignment;
    int boxWidthPx;
};

// The failures the walk's judge reports for `widget`.
QStringList fitFailures(QWidget *widget)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        expectTextsFit(QStringLiteral("screen"), widget);
    }
    QStringList failures;
    for (int i = 0; i < results.size(); ++i)
        failures << QString::fromUtf8(results.GetTestPartResult(i).message());
    return failures;
}

class TextFitWalk : public WidgetTest
{
};

TEST_F(TextFitWalk, ACaptionCutAtEitherEdgeOfItsBoxIsFound)
{
    struct Case {
        const char *what;
        Qt::Alignment alignment;
        int boxWidthPx;
        bool cut;
    };
    const Case cases[] = {
        {"cut at the left (aligned right)", Qt::AlignRight, 60, true},
        {"cut at both edges (centred)", Qt::AlignHCenter, 60, true},
        {"cut at the right (aligned left)", Qt::AlignLeft, 60, true},
        {"room enough", Qt::AlignHCenter, 280, false},
    };
    for (const Case &c : cases) {
        CaptionBox box(c.alignment, c.boxWidthPx);
        box.show();
        const QStringList failures = fitFailures(&box);
        if (c.cut) {
            ASSERT_EQ(failures.size(), 1) << c.what;
            EXPECT_TRUE(failures.first().contains(QLatin1String(kCaption))) << c.what;
        } else {
            EXPECT_TRUE(failures.isEmpty()) << c.what << ": " << failures.join('\n').toStdString();
        }
    }
}

TEST_F(TextFitWalk, AButtonNarrowerThanItsCaptionIsFound)
{
    QWidget screen;
    screen.resize(400, 100);
    auto *narrow = new ColorButton(QString::fromLatin1(kCaption), &screen);
    narrow->setGeometry(10, 10, 60, 45);
    auto *wide = new ColorButton(QStringLiteral("Spot"), &screen);
    wide->setGeometry(100, 10, 120, 45);
    screen.show();
    const QStringList failures = fitFailures(&screen);
    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures.first().contains(QLatin1String(kCaption)));
}

}  // namespace
