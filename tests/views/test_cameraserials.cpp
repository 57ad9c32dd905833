/*
 * Checks how camera serial numbers are placed into eight slots by a chosen order, saved to both
 * parameter databases, logged, and read back on the next start. Tests set the global CameraOrder,
 * and TearDown refills it with 0, 1, 2, … so no test's order reaches the next one. Stored values
 * are read back through a separate SQLite connection, so the check does not depend on the code
 * that wrote them.
 */
#include "viewfixture.h"

#include "views/cameraserialsave.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class CameraSerialTest : public ViewTest
{
protected:
    void TearDown() override
    {
        std::iota(std::begin(CameraOrder), std::end(CameraOrder), 0);
        ViewTest::TearDown();
    }

    // Row "serialNB<slot>" of a database file, read on a connection of its own.
    QString storedSerial(const QString &file, int slot)
    {
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("serialReader"));
            db.setDatabaseName(path(file));
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("select value from sysparam where name=?"));
                query.addBindValue(QStringLiteral("serialNB%1").arg(slot));
                if (query.exec() && query.next())
                    value = query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("serialReader"));
        return value;
    }
};

TEST_F(CameraSerialTest, OrderPutsEachSerialIntoItsChosenSlot)
{
    // order[slot] picks the input serial for that slot. Slot 0 takes input 1 (BBBB) and slot 1
    // takes input 0 (AAAA), while slots 2..7 point past the two inputs and read "0".
    const int order[kSerialSlots] = {1, 0, 2, 3, 4, 5, 6, 7};
    const CameraSerialTable table = orderedCameraSerials(false, {"SERIAL-AAAA", "SERIAL-BBBB"}, order);
    EXPECT_STREQ(table.text[0], "SERIAL-BBBB");
    EXPECT_STREQ(table.text[1], "SERIAL-AAAA");
    for (int slot = 2; slot < kSerialSlots; ++slot)
        EXPECT_STREQ(table.text[slot], "0") << slot;
    // With the reset flag set, the given serial is ignored and slot 0 still reads "0".
    const CameraSerialTable reset = orderedCameraSerials(true, {"SERIAL-AAAA"}, order);
    EXPECT_STREQ(reset.text[0], "0");
}

TEST_F(CameraSerialTest, ChosenOrderIsStoredWhereStartUpReadsItAndLogged)
{
    CameraOrder[0] = 1;
    CameraOrder[1] = 0;
    QStringList lines;
    // The second serial holds a quote and SQL text. It must come back byte for byte, and sysparam
    // must still answer the later reads, so the value has to reach the database as data and not as
    // statement text.
    ASSERT_TRUE(saveCameraSerials(false, {"SERIAL-AAAA", "SERIAL-B'; drop table sysparam; --"},
                                  [&lines](const QString &line) { lines << line; }));
    // Log lines number slots from 1. Slot 0, filled from input 1 through CameraOrder[0] = 1, is
    // therefore "Save SN 1".
    EXPECT_EQ(lines, (QStringList{"Save SN 1: SERIAL-B'; drop table sysparam; --", "Save SN 2: SERIAL-AAAA"}));
    EXPECT_STREQ(CameraSerials[1], "SERIAL-AAAA");
    for (const QString &file : {QStringLiteral("PARAM.db"), QStringLiteral("SN.db")}) {
        EXPECT_EQ(storedSerial(file, 0), "SERIAL-B'; drop table sysparam; --") << file.toStdString();
        EXPECT_EQ(storedSerial(file, 1), "SERIAL-AAAA") << file.toStdString();
        EXPECT_EQ(storedSerial(file, 7), "0") << file.toStdString();
    }

    // The next start reads the same order back.
    ParameterManager::GetInstance()->CloseDatabase();
    // A second ParameterManager is built and initialised on the same files after the global one
    // closes its database, as the next program start would.
    ParameterManager fresh;
    fresh.Init();
    EXPECT_STREQ(fresh.loaded().serials.serials.text[1], "SERIAL-AAAA");
    EXPECT_EQ(fresh.activeRecord()->cameraCount, 2);
}

TEST_F(CameraSerialTest, ResetClearsEverySlot)
{
    ASSERT_TRUE(saveCameraSerials(false, {"SERIAL-AAAA"}));
    ASSERT_TRUE(saveCameraSerials(true, {}));
    EXPECT_EQ(storedSerial(QStringLiteral("PARAM.db"), 0), "0");
    EXPECT_STREQ(CameraSerials[0], "0");
}

}  // namespace
