#include "widgets/dialogs/dialogbuttons.h"

#include <QWidget>

namespace {

const char kOkStyle[] =
    "QPushButton{width: 135px;height: 60px;background-color: #2687F2;color: #FFFFFF;"
    "font: 24px;border-radius: 4px;opacity: 1;}";
const char kCancelStyle[] =
    "QPushButton{width: 135px;height: 60px;background-color: #CCCCCC;color: #F24C3F;"
    "font: 24px;border-radius: 4px;opacity: 1;border: 1px solid #999999}";

}  // namespace

okbtn::okbtn(QWidget *parent)
    : QPushButton(tr("确定"), parent)
{
    setStyleSheet(QString::fromLatin1(kOkStyle));
}

cancelbtn::cancelbtn(QWidget *parent)
    : QPushButton(tr("取消"), parent)
{
    setStyleSheet(QString::fromLatin1(kCancelStyle));
}

void setDialogFlags(QWidget *widget, bool onTop)
{
    if (!widget)
        return;
    // The window type stays (a dialog remains a dialog window, so exec()
    // keeps working when the box has a parent); only the hints are replaced.
    Qt::WindowFlags flags = widget->windowType() | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    widget->setWindowFlags(flags);
}
