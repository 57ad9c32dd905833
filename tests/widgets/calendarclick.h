#pragma once

#include "widgets/dates/calendarwidget.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTest>

// Touches `day` of the month a calendar shows, as the operator would.
// Days of the neighbouring months fill the first and last rows: the
// earlier ones (23 and later) sit above this month's, the later ones (up
// to 14) below, so the top-most or bottom-most match is this month's.
inline bool touchDay(CalendarWidget *calendar, int day)
{
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    const QAbstractItemModel *model = view->model();
    QModelIndex found;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (index.data(Qt::DisplayRole).toString() != QString::number(day))
                continue;
            if (!found.isValid() || day > 14)
                found = index;
        }
    }
    if (!found.isValid())
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(found).center());
    return true;
}
