#include "drawroiwidget.h"

#include "sharedstyles.h"

DrawROIWidget::DrawROIWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    applyDarkStyle(this, QStringLiteral("QWidget{background-color:#353D45;}"));
}
