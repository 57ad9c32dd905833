#pragma once

#include "params/iolabels.h"
#include "params/parametermanager.h"
#include "base/texttable.h"
#include "workdir.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <memory>

// A working folder with the default PARAM.db and SN.db, direct access to
// their rows, and a parameter manager that loads from them.
class ParamStoreTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        prepareWorkFolder();
    }

    void TearDown() override
    {
        manager.reset();
        WorkDirTest::TearDown();
    }

    // Runs one statement with bound values on a database of the folder.
    QVariant exec(const QString &sql, const QVariantList &values = {}, const QString &file = "PARAM.db")
    {
        QVariant result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(path(file));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << sql.toStdString();
            if (q.next())
                result = q.value(0);
        }
        QSqlDatabase::removeDatabase("fixture");
        return result;
    }

    void setRow(const QString &name, const QString &value)
    {
        exec("update sysparam set value=? where name=?", {value, name});
    }
    void deleteRow(const QString &name) { exec("delete from sysparam where name=?", {name}); }
    QVariant row(const QString &name) { return exec("select value from sysparam where name=?", {name}); }

    SystemParam &load()
    {
        manager.reset();
        manager = std::make_unique<ParameterManager>();
        manager->Init();
        return *manager->activeRecord();
    }

    std::unique_ptr<ParameterManager> manager;
};
