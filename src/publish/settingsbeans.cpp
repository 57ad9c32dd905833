/*
 * Constructs both section-only beans, each giving the base its own section name.
 */
#include "publish/settingsbeans.h"

HttpApiBean::HttpApiBean(QObject *parent)
    : Publish::BaseBean(QStringLiteral("HttpApiBean"), parent)
{
}

ModbusTcpBean::ModbusTcpBean(QObject *parent)
    : Publish::BaseBean(QStringLiteral("ModbusTcpBean"), parent)
{
}
