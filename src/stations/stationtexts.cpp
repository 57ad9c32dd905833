/*
 * Builds the translated texts for a camera whose frames arrive at an unexpected size: the line
 * over its picture, and the log line that embeds that text.
 */
#include "stations/stationtexts.h"

#include <QCoreApplication>

QString frameSizeText(QSize delivered, QSize expected)
{
    return QCoreApplication::translate("CammerWidget", "图像尺寸已变为 %1x%2（应为 %3x%4）")
        .arg(delivered.width())
        .arg(delivered.height())
        .arg(expected.width())
        .arg(expected.height());
}

QString frameSizeRecord(int camera, QSize delivered, QSize expected)
{
    // The camera index counts from 0 and is shown from 1.
    return QCoreApplication::translate("CammerWidget", "%1号相机：%2，判为NG")
        .arg(camera + 1)
        .arg(frameSizeText(delivered, expected));
}
