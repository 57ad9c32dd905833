#pragma once

#include "publish/basebean.h"

// Beans that only keep a section of the configuration file. The HTTP API and
// Modbus TCP beans have no settings and can never be enabled: they ignore
// their sections, so the next save writes them back disabled.

class HttpApiBean : public Publish::BaseBean
{
    Q_OBJECT
public:
    explicit HttpApiBean(QObject *parent = nullptr);
    void loadConfig(QJsonObject) override {}
    JsonObjectText saveConfig() override { return JsonObjectText(); }
};

class ModbusTcpBean : public Publish::BaseBean
{
    Q_OBJECT
public:
    explicit ModbusTcpBean(QObject *parent = nullptr);
    void loadConfig(QJsonObject) override {}
    JsonObjectText saveConfig() override { return JsonObjectText(); }
};
