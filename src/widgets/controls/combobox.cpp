/*
 * Adapts QComboBox to a touch screen through an event filter that the box installs on itself. It
 * also supplies the shared white style sheet with its popup row height. The box creates its own
 * list view, so setComboFont can set the popup's font as well as the box's.
 */
#include "widgets/controls/combobox.h"

#include "widgets/widgetresources.h"

#include <QEvent>
#include <QListView>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    initWidgetResources();
    installEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
    pListView = new QListView(this);
    setView(pListView);
}

void ComboBox::setComboFont(const QFont &font)
{
    pListView->setFont(font);
    setFont(font);
}

bool ComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            emit clicked();
            // Returning false lets the press go on and open the popup after clicked has been
            // emitted.
            return false;
        }
        // Consuming wheel events keeps them from changing the current item.
        if (event->type() == QEvent::Wheel)
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

QString comboBoxStyleSheet(int itemHeight)
{
    const QString height = QString::number(itemHeight);
    return QStringLiteral("QComboBox{background-color:white;border-radius:4px;border:none;}"
                          "QComboBox::drop-down{width:30px;height:%1;border-style:none;}"
                          "QComboBox::down-arrow{width:15px;height:12px;image:url(:/down-arrow.png);}")
               .arg(height)
        + QStringLiteral("QComboBox QAbstractItemView::item{height:%1px;background-color: white;}").arg(height)
        + QStringLiteral("QComboBox QAbstractItemView::item:hover{color: black;}")
        + QStringLiteral("QComboBox QAbstractItemView::item:selected{color: black;}")
        + QStringLiteral("QComboBox::tab-bar{border-width:0px;}");
}

void applyComboBoxStyle(QComboBox *combo, int itemHeight)
{
    // A null combo is ignored.
    if (!combo)
        return;
    initWidgetResources();
    combo->setStyleSheet(comboBoxStyleSheet(itemHeight));
}
