/*
 * Checks the camera report form through its table view's model. An empty form shows six fixed
 * headers and nothing past them. Each row shows its number, tool, limits and value centred and
 * read-only, and only the result column is coloured by OK or NG. The first five columns split the
 * width in sixths and the last one stretches. Passing the same list again resets the model once
 * and keeps the caller's list shared instead of copied.
 */
#include "views/camerareportform.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Builds a report row with a fixed tool name, limits 10..20 and value 15.5, so each test varies
// only the row number and the OK flag.
CameraReportRow row(quint32 number, bool ok)
{
    CameraReportRow r;
    r.number = number;
    r.toolName = QStringLiteral("斑点检测");
    r.lower = 10;
    r.upper = 20;
    r.value = 15.5;
    r.ok = ok;
    return r;
}

TEST(CameraReportForm, EmptyTableShowsTheSixHeaders)
{
    CameraReportForm form;
    const QAbstractItemModel *model = form.tableView()->model();
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_EQ(model->columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"序号", "检测工具", "下限", "上限", "检测值", "结果"}));
    // Section 6 is one past the last column, so the header data there must be an invalid QVariant
    // rather than an empty string.
    EXPECT_FALSE(model->headerData(6, Qt::Horizontal).isValid());
}

TEST(CameraReportForm, NgIsRedInTheResultColumnOnly)
{
    CameraReportForm form;
    form.setReportRows({row(1, true), row(2, false)});
    const QAbstractItemModel *model = form.tableView()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 5).data().toString(), "NG");
    EXPECT_EQ(model->index(1, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::green));
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(model->index(1, c).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white)) << c;
    EXPECT_EQ(model->index(1, 0).data().toUInt(), 2u);
    EXPECT_EQ(model->index(1, 4).data().toDouble(), 15.5);
    EXPECT_EQ(model->index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(model->index(1, 2).flags() & Qt::ItemIsEditable);
}

TEST(CameraReportForm, ColumnsShareTheWidthInSixths)
{
    CameraReportForm form;
    form.resize(600, 300);
    // With 600 pixels over six columns, each of the first five gets 600 / 6 = 100, and the
    // stretched last section takes whatever is left over.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form.tableView()->columnWidth(c), 100) << c;
    EXPECT_TRUE(form.tableView()->horizontalHeader()->stretchLastSection());
}

TEST(CameraReportForm, SameListAgainResetsWithoutCopying)
{
    CameraReportForm form;
    const QList<CameraReportRow> rows{row(1, true)};
    form.setReportRows(rows);
    // isSharedWith is true only while both lists point at the same implicitly shared data, so this
    // proves the model kept the caller's list without a deep copy.
    EXPECT_TRUE(form.model()->rows().isSharedWith(rows));
    int resets = 0;
    QObject::connect(form.model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    form.setReportRows(rows);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(form.model()->rows().isSharedWith(rows));
}

}  // namespace
