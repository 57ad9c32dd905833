/*
 * Shows the operation records: a list of days on the left and a read-only table on the right. The
 * list holds today first, then the archived day files in reverse name order. Each click rebuilds a
 * QSqlTableModel over the RECORD table. Today reads through the operation log's connection. Older
 * days open their file read-only through a named archive connection, which this widget adds, and
 * later removes, only if it did not already exist. The model is always deleted before the
 * connection it reads from changes or closes.
 */
#include "settings/recordwidget.h"

#include "control/operationlog.h"
#include "base/texttable.h"

#include <QDate>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QSqlTableModel>
#include <QTableView>

namespace {

// Header captions for columns 0, 1 and 2.
constexpr int kTimeHeaderRow = 288;
constexpr int kUserHeaderRow = 289;
constexpr int kTextHeaderRow = 290;
constexpr int kFontPt = 25;
constexpr int kDayListWidthPx = 200;
constexpr int kRowHeightPx = 50;
// Widths for columns 0..2. Any further column keeps its default width.
constexpr int kColumnWidthsPx[] = {267, 250, 1030};
constexpr char kTable[] = "RECORD";
constexpr char kDayFileSuffix[] = ".db";

QString tableSheet()
{
    return QStringLiteral("QTableView{color: white;background-color: #262E34;alternate-background-color: #3D4449;"
                          "font-size: 20px;}QTableView::item{padding-left: 10px;border: 1px solid #707070;}"
                          "QHeaderView::section{font-size: 18px;color: #2687F2;background-color: rgba(38, 135, 242, "
                          "0.5);height: 40px;opacity: 0.2;}");
}

}  // namespace

RecordWidget::RecordWidget(QWidget *parent)
    : TabParamWidget(parent)
{
    const QFont font(QStringLiteral("SimHei"), kFontPt);
    pTable = new QTableView(this);
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTable->setFont(font);
    pDayList = new QListWidget(this);
    pDayList->setFixedWidth(kDayListWidthPx);
    pDayList->setFont(font);
    pDayList->setStyleSheet(QStringLiteral("QListView{background: #353D45;border: 1px solid #707070;}"
                                           "QListView::item{height: 40px;padding-left: 20px;color: #FFFFFF;background-color: transparent;}"
                                           "QListView::item:selected{background-color: #2687F2;}"));

    const QString name = QString::fromLatin1(kArchiveConnection);
    if (QSqlDatabase::contains(name)) {
        // Reuses the existing connection without opening it. ownsArchive stays false, so the
        // destructor leaves that connection alone.
        archive = QSqlDatabase::database(name, false);
    } else {
        archive = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        ownsArchive = true;
    }

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(pDayList);
    layout->addWidget(pTable);
    // Uses the string-based connect, so UpdateRecord must be declared as a slot with exactly this
    // signature.
    connect(pDayList, SIGNAL(itemClicked(QListWidgetItem *)), this, SLOT(UpdateRecord(QListWidgetItem *)));
}

RecordWidget::~RecordWidget()
{
    // The model reads through the connection, so it goes first.
    pTable->setModel(nullptr);
    // The model is parented to this widget but deleted here, so it is gone before the connection
    // closes.
    delete model;
    model = nullptr;
    if (ownsArchive) {
        archive.close();
        // The handle is dropped before removeDatabase, so this object holds no copy of the
        // connection while it is removed.
        archive = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(kArchiveConnection));
    }
}

void RecordWidget::showEvent(QShowEvent *event)
{
    // The list is rebuilt on every show, so day files archived since the last show appear.
    pDayList->clear();
    pDayList->addItem(QDate::currentDate().toString(QString::fromLatin1(OperationLog::kDateFormat)));
    const QDir archiveDir(QString::fromLatin1(OperationLog::kArchiveFolder));
    const QStringList days =
        archiveDir.entryList({QStringLiteral("*") + QLatin1String(kDayFileSuffix)}, QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDir::Name);
    // The names are sorted ascending and added in reverse, so the highest name comes right after
    // today.
    for (auto it = days.crbegin(); it != days.crend(); ++it) {
        QString day = *it;
        pDayList->addItem(day.remove(QLatin1String(kDayFileSuffix)));
    }
    pDayList->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so today is loaded by a direct call.
    UpdateRecord(pDayList->currentItem());
    TabParamWidget::showEvent(event);
}

void RecordWidget::UpdateRecord(QListWidgetItem *item)
{
    pTable->setModel(nullptr);
    delete model;
    model = nullptr;

    const int row = pDayList->currentRow();
    // Row 0 (today), or no selection at all (-1), reads the live log connection.
    if (row <= 0) {
        model = new QSqlTableModel(this, QSqlDatabase::database(QString::fromLatin1(OperationLog::kConnection), false));
    } else {
        // Returns before any model exists, so the table stays empty.
        if (!item)
            return;
        const QString path = QStringLiteral("%1/%2%3")
                                 .arg(QDir(QString::fromLatin1(OperationLog::kArchiveFolder)).absolutePath(),
                                      item->text(), QLatin1String(kDayFileSuffix));
        // setDatabaseName takes effect only on the next open, so the previous day file is closed
        // first.
        archive.close();
        archive.setDatabaseName(path);
        // Read only: a day file that vanished since the list was made must
        // not come back as an empty database, and the page never writes.
        archive.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!archive.open()) {
            qWarning("operation records: %s cannot be opened", qUtf8Printable(path));
            // The table keeps no model, so it shows nothing for this day.
            return;
        }
        model = new QSqlTableModel(this, archive);
    }
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(QString::fromLatin1(kTable));
    // Sorted on the first column, descending.
    model->setSort(0, Qt::DescendingOrder);
    model->select();
    model->setHeaderData(0, Qt::Horizontal, textRow(kTimeHeaderRow));
    model->setHeaderData(1, Qt::Horizontal, textRow(kUserHeaderRow));
    model->setHeaderData(2, Qt::Horizontal, textRow(kTextHeaderRow));
    pTable->setModel(model);
    // Column widths apply to the model's columns, so styling must follow setModel.
    styleTable();
}

void RecordWidget::styleTable()
{
    pTable->verticalHeader()->hide();
    for (int c = 0; c < int(std::size(kColumnWidthsPx)); ++c)
        pTable->setColumnWidth(c, kColumnWidthsPx[c]);
    pTable->setAlternatingRowColors(true);
    pTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pTable->horizontalHeader()->setSectionsClickable(false);
    pTable->verticalHeader()->setDefaultSectionSize(kRowHeightPx);
    pTable->setStyleSheet(tableSheet());
}
