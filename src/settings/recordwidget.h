#pragma once

#include "settings/tabparamwidget.h"

#include <QSqlDatabase>

class QListWidget;
class QListWidgetItem;
class QSqlTableModel;
class QTableView;

// The sixth settings page: the operation log, read only. Today (the live
// "RECORD.db") first, then the archived days of "./RECORD", newest first;
// the selected day's entries newest first. Stores nothing.
class RecordWidget : public TabParamWidget
{
    Q_OBJECT
public:
    static constexpr char kArchiveConnection[] = "dbList";

    explicit RecordWidget(QWidget *parent);
    ~RecordWidget() override;

    void LoadParam() override {}
    void SaveParam() override {}

    QListWidget *dayList() const { return pDayList; }
    QTableView *table() const { return pTable; }

public slots:
    void UpdateRecord(QListWidgetItem *item);

protected:
    // Every showing lists the days anew and shows today's log, so entries
    // added while the dialog was open appear.
    void showEvent(QShowEvent *event) override;

private:
    void styleTable();

    QTableView *pTable = nullptr;
    QSqlTableModel *model = nullptr;
    QListWidget *pDayList = nullptr;
    QSqlDatabase archive;
    bool ownsArchive = false;
};
