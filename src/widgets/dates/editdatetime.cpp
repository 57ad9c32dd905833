/*
 * Builds a fixed-size row of a yellow caption, a date editor and a time editor, and writes the
 * editors' values to the system clock. The constructor seeds the kept date-time with the current
 * moment. setCurrentDateTime only refreshes the editors. applySystemTime copies both editors into
 * the kept value before passing it to SystemCommand::setClock, so the clock gets whatever the
 * editors show at that call.
 */
#include "widgets/dates/editdatetime.h"

#include "systemcommand.h"
#include "widgets/widgetresources.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

namespace {

constexpr int kHeightPx = 80;
constexpr int kFontPointSize = 30;
constexpr int kEditorWidthPx = 330;
constexpr int kEditorHeightPx = 60;
constexpr int kArrowSizePx = 60;
constexpr int kSpacingPx = 10;

// One stylesheet per editor class: the up button sits on the right with the right-arrow image and
// the down button on the left. %1 takes the class name and %2 both the width and height of each
// button, 60 px.
QString arrowStyle(const QString &editorClass)
{
    return QStringLiteral("%1::up-button{subcontrol-origin:border;subcontrol-position:right;"
                          "image: url(./images/right.png);width: %2px;height: %2px;}"
                          "%1::down-button {subcontrol-origin:border;subcontrol-position:left;"
                          "image: url(./images/left.png);width: %2px;height: %2px;}")
        .arg(editorClass)
        .arg(kArrowSizePx);
}

}  // namespace

EditDateTime::EditDateTime(const QString &label, QWidget *parent)
    : QWidget(parent), dateTime(std::make_unique<QDateTime>(QDateTime::currentDateTime()))
{
    initWidgetResources();
    setFixedHeight(kHeightPx);
    const QFont font(QStringLiteral("wenquanyi"), kFontPointSize);

    pLabCaption = new QLabel(label, this);
    pLabCaption->setFont(font);
    QPalette yellowText = pLabCaption->palette();
    yellowText.setColor(QPalette::WindowText, Qt::yellow);
    pLabCaption->setPalette(yellowText);
    pLabCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pDateEdit = new QDateEdit(this);
    pDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    pTimeEdit = new QTimeEdit(this);
    pTimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    pDateEdit->setStyleSheet(arrowStyle(QStringLiteral("QDateEdit")));
    pTimeEdit->setStyleSheet(arrowStyle(QStringLiteral("QTimeEdit")));
    // Cast to the common base so that one list holds both editors and each gets the same font,
    // size and centring.
    for (QAbstractSpinBox *editor : {static_cast<QAbstractSpinBox *>(pDateEdit), static_cast<QAbstractSpinBox *>(pTimeEdit)}) {
        editor->setFont(font);
        editor->setFixedSize(kEditorWidthPx, kEditorHeightPx);
        editor->setAlignment(Qt::AlignCenter);
    }

    auto *layout = new QGridLayout(this);
    layout->addWidget(pLabCaption, 0, 0);
    layout->addWidget(pDateEdit, 0, 1);
    layout->addWidget(pTimeEdit, 0, 2);
    layout->setHorizontalSpacing(kSpacingPx);
    layout->setVerticalSpacing(kSpacingPx);
    // The widget's size then follows the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

EditDateTime::~EditDateTime() = default;

void EditDateTime::setCurrentDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    pDateEdit->setDate(now.date());
    pTimeEdit->setTime(now.time());
}

bool EditDateTime::applySystemTime()
{
    // Date and time are both overwritten on each call, so nothing from the constructor's moment
    // survives. setClock's result is returned unchanged.
    dateTime->setDate(pDateEdit->date());
    dateTime->setTime(pTimeEdit->time());
    return SystemCommand::setClock(*dateTime);
}
