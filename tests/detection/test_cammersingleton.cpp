/*
 * Exercises CammerSingleton, the per-camera detection record, against a SQLite PARAM.db. It covers
 * loading the cammerN table of its camera, saving back to it, and the equality, copy and
 * damage-marking rules around both. The fixture opens its own named connection, creates the eight
 * camera tables, and writes or reads single name and value rows. Each test can therefore plant
 * stored rows, then check what loadFromDb reports and what saveToDb leaves behind. Rows are
 * "detectT", a ROI count followed by eight numbers, and "ROIT-K", the ROI's parameters followed by
 * its shape. The last test goes through ParameterManager's query on the installed database
 * instead.
 */
#include "detection/roi/cammersingleton.h"
#include "detection/roi/circle.h"
#include "detection/roi/clustomrect.h"
#include "params/parametermanager.h"
#include "detection/roi/repolygon.h"
#include "base/texttable.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace {

const QSize kImage(640, 480);

// A PARAM.db of the working folder with the eight empty camera tables the
// installed database comes with, open on a connection of its own.
class DetectionRecordTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
            db.setDatabaseName(path("PARAM.db"));
            ASSERT_TRUE(db.open());
        }
        query = std::make_unique<QSqlQuery>(QSqlDatabase::database(kConnection));
        // Tables cammer0 to cammer7 only, so a record for camera 9 finds no table.
        for (int camera = 0; camera < 8; ++camera)
            ASSERT_TRUE(query->exec(QString("create table cammer%1 (name text, value text)").arg(camera)));
    }

    void TearDown() override
    {
        query.reset();
        QSqlDatabase::database(kConnection).close();
        QSqlDatabase::removeDatabase(kConnection);
        WorkDirTest::TearDown();
    }

    // Deletes and then inserts, so a name appears at most once however often a test sets it.
    void setRow(const QString &name, const QString &value, int camera = 0)
    {
        QSqlQuery q(QSqlDatabase::database(kConnection));
        q.prepare(QString("delete from cammer%1 where name=?").arg(camera));
        q.addBindValue(name);
        ASSERT_TRUE(q.exec());
        q.prepare(QString("insert into cammer%1 values(?, ?)").arg(camera));
        q.addBindValue(name);
        q.addBindValue(value);
        ASSERT_TRUE(q.exec());
    }

    QVariant row(const QString &name, int camera = 0)
    {
        QSqlQuery q(QSqlDatabase::database(kConnection));
        q.prepare(QString("select value from cammer%1 where name=?").arg(camera));
        q.addBindValue(name);
        EXPECT_TRUE(q.exec());
        // An invalid QVariant stands for "no such row", which the tests use to show that a row is
        // absent.
        return q.next() ? q.value(0) : QVariant();
    }

    int rowCount(int camera = 0)
    {
        QSqlQuery q(QSqlDatabase::database(kConnection));
        EXPECT_TRUE(q.exec(QString("select count(*) from cammer%1").arg(camera)));
        // -1 if the count query yields no row at all.
        return q.next() ? q.value(0).toInt() : -1;
    }

    static constexpr char kConnection[] = "detectionRecordFixture";
    std::unique_ptr<QSqlQuery> query;
    RoiMaskTable masks;
};

void addShape(CammerSingleton &record, int t, ROIInterface *shape, int tool, int param, int lower, int upper)
{
    // Takes the next free slot of position t and bumps its count, then adds empty shape lists
    // until position t exists.
    const int k = record.roiCount[t]++;
    record.toolType[t][k] = tool;
    record.toolParam[t][k] = param;
    record.lowerLimit[t][k] = lower;
    record.upperLimit[t][k] = upper;
    record.shapeType[t][k] = shape->type();
    while (record.roiShapes.size() <= t)
        record.roiShapes.append(RoiShapeList());
    record.roiShapes[t].append(shape);
}

ROIInterface *rectangle(int l, int t, int r, int b)
{
    auto *shape = new ClustomRect();
    shape->loadJson(QJsonObject{{"x", l}, {"y", t}, {"right", r}, {"bottom", b}});
    return shape;
}

ROIInterface *circle(int xc, int yc, int r, int rn)
{
    auto *shape = new Circle();
    shape->loadJson(QJsonObject{{"xc", xc}, {"yc", yc}, {"r", r}, {"rn", rn}});
    return shape;
}

ROIInterface *triangle(int x, int y)
{
    auto *shape = new RePolygon();
    // The three corners are (x, y), (x + 40, y) and (x, y + 30).
    shape->loadJson(QJsonObject{{"points", QJsonArray{QJsonObject{{"x", x}, {"y", y}},
                                                       QJsonObject{{"x", x + 40}, {"y", y}},
                                                       QJsonObject{{"x", x}, {"y", y + 30}}}}});
    return shape;
}

// A record as the teaching screen leaves it: eight lists, some ROIs.
void fillSample(CammerSingleton &record)
{
    for (int t = 0; t < kDetectPositions; ++t)
        record.roiShapes.append(RoiShapeList());
    // The tool parameter is 200 + 50 * 256 = 13000, as the saved row shows later.
    addShape(record, 0, rectangle(50, 60, 150, 160), 1, 200 + 50 * 256, 10, 900);
    addShape(record, 0, circle(320, 240, 100, 30), 6, 0, 80, 0);
    addShape(record, 0, triangle(400, 300), 9, -5, -40, 600);
    addShape(record, 5, rectangle(10, 10, 20, 20), 7, 3, 150, 120);
    record.outputIndex[0] = 4;
    record.outputIndex[2] = 8;
    record.templateExtra[0][3] = 17;
    record.templateExtra[7][7] = -2;
}

TEST_F(DetectionRecordTest, emptyTableGetsItsDetectRowsAndNoRois)
{
    CammerSingleton record(0);
    const RecordLoadReport report = record.loadFromDb(*query, kImage, &masks);
    EXPECT_TRUE(report.tableReadable);
    EXPECT_TRUE(report.badCountPositions.isEmpty());
    ASSERT_EQ(record.roiShapes.size(), 8);
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(record.roiCount[t], 0);
        EXPECT_TRUE(record.roiShapes[t].isEmpty());
        // Loading an empty table writes a "0" detect row for each position: eight rows in all and
        // no ROI rows.
        EXPECT_EQ(row(QString("detect%1").arg(t)).toString(), "0");
    }
    EXPECT_EQ(rowCount(), 8);
}

TEST_F(DetectionRecordTest, missingTableLoadsEmptyAndIsReported)
{
    CammerSingleton record(9);
    const RecordLoadReport report = record.loadFromDb(*query, kImage, &masks);
    EXPECT_FALSE(report.tableReadable);
    ASSERT_EQ(record.roiShapes.size(), 8);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(record.roiCount[t], 0);
    // Without a table the save fails as well.
    EXPECT_FALSE(record.saveToDb(*query));
}

TEST_F(DetectionRecordTest, countAbove50LoadsThatPositionEmptyAndTheRestAsStored)
{
    setRow("detect3", "60");
    setRow("detect4", "1 0 0 0 0 0 0 0 0");
    setRow("ROI4-0", "3 25 100 0 1 0 0 50 50 100 100");
    setRow("detect6", "-1");
    CammerSingleton record(0);
    const RecordLoadReport report = record.loadFromDb(*query, kImage, &masks);
    // A count of 60 (above 50) and a count of -1 (below 0) are both reported, and both positions
    // load empty. Position 4 between them still loads its one rectangle.
    EXPECT_EQ(report.badCountPositions, (QList<int>{3, 6}));
    EXPECT_EQ(record.roiCount[3], 0);
    EXPECT_TRUE(record.roiShapes[3].isEmpty());
    ASSERT_EQ(record.roiShapes[4].size(), 1);
    EXPECT_EQ(record.roiShapes[4][0]->bounds, QRect(QPoint(50, 50), QPoint(100, 100)));
    // Corners 50 to 100 count inclusively, giving a 51 x 51 mask.
    EXPECT_EQ(masks[4][0].size(), cv::Size(51, 51));
}

TEST_F(DetectionRecordTest, roiRowIsReadNumberByNumber)
{
    setRow("detect0", "2 1 2 3 4 5 6 7 8");
    // The fields in order are tool parameter, lower, upper, tool type, shape type, output index,
    // then the geometry. Shape type 4 is a circle centred on (320, 240). Its last number carries
    // rn in the upper 16 bits (30 * 65536 + 100 gives rn 30) and a radius matching the 200 x 200
    // mask.
    setRow("ROI0-0", "1234 -7 300 9 4 5 0 320 240 " + QString::number(30 * 65536 + 100));
    // Shape type 2 is a polygon with output index 7, then a count of 3 and three points; the
    // trailing space matches what a save writes.
    setRow("ROI0-1", "3 25 100 0 2 7 3 10 10 50 10 30 40 ");
    CammerSingleton record(0);
    record.loadFromDb(*query, kImage, &masks);
    EXPECT_EQ(record.toolParam[0][0], 1234);
    EXPECT_EQ(record.lowerLimit[0][0], -7);
    EXPECT_EQ(record.upperLimit[0][0], 300);
    EXPECT_EQ(record.toolType[0][0], 9);
    EXPECT_EQ(record.shapeType[0][0], 4);
    EXPECT_EQ(record.outputIndex[0], 5);
    EXPECT_EQ(record.outputIndex[1], 7);
    // The detect row's ninth number, 8, lands in templateExtra[0][7]; the first number is the
    // count.
    EXPECT_EQ(record.templateExtra[0][7], 8);
    ASSERT_EQ(record.roiShapes[0].size(), 2);
    EXPECT_EQ(record.roiShapes[0][0]->type(), RoiShapeCircle);
    EXPECT_EQ(static_cast<Circle *>(record.roiShapes[0][0])->rn, 30);
    EXPECT_EQ(record.roiShapes[0][1]->type(), RoiShapePolygon);
    EXPECT_EQ(record.roiShapes[0][1]->partCount(), 3);
    EXPECT_EQ(masks[0][0].size(), cv::Size(200, 200));
}

TEST_F(DetectionRecordTest, outputIndexOutside0To8ReadsAsZero)
{
    setRow("detect0", "3");
    setRow("ROI0-0", "3 25 100 0 1 9 0 50 50 100 100");
    setRow("ROI0-1", "3 25 100 0 1 -1 0 50 50 100 100");
    setRow("ROI0-2", "3 25 100 0 1 8 0 50 50 100 100");
    CammerSingleton record(0);
    record.loadFromDb(*query, kImage, &masks);
    EXPECT_EQ(record.outputIndex[0], 0);
    EXPECT_EQ(record.outputIndex[1], 0);
    // Output indexes outside 0 to 8 (9 and -1) read as 0, while 8 is kept.
    EXPECT_EQ(record.outputIndex[2], 8);
}

TEST_F(DetectionRecordTest, missingRoiRowGetsTheDefaultsAndIsNotInserted)
{
    setRow("detect1", "1");
    CammerSingleton record(0);
    record.loadFromDb(*query, kImage, &masks);
    // A missing ROI row loads the defaults of "3 25 100 0 1 0 0 50 50 100 100", and the load does
    // not insert it.
    EXPECT_EQ(record.toolParam[1][0], 3);
    EXPECT_EQ(record.lowerLimit[1][0], 25);
    EXPECT_EQ(record.upperLimit[1][0], 100);
    EXPECT_EQ(record.toolType[1][0], 0);
    EXPECT_EQ(record.shapeType[1][0], 1);
    ASSERT_EQ(record.roiShapes[1].size(), 1);
    EXPECT_EQ(record.roiShapes[1][0]->bounds, QRect(QPoint(50, 50), QPoint(100, 100)));
    EXPECT_FALSE(row("ROI1-0").isValid());
}

TEST_F(DetectionRecordTest, damagedRowLoadsWithZerosAndIsReported)
{
    setRow("detect0", "3");
    // From "abc" on, the values read as zero: upper is 0 and shape type is 0 despite the stored 1.
    // The lower limit 25, read before "abc", survives.
    setRow("ROI0-0", "3 25 abc 0 1 0 0 50 50 100 100");
    // A polygon announcing 9000 points that gives only two coordinates.
    setRow("ROI0-1", "1 2 3 0 2 0 9000 10 10");
    // An empty row is damaged too. The report lists all three names in row order.
    setRow("ROI0-2", "");
    CammerSingleton record(0);
    const RecordLoadReport report = record.loadFromDb(*query, kImage, &masks);
    EXPECT_EQ(report.damagedRows, (QStringList{"ROI0-0", "ROI0-1", "ROI0-2"}));
    EXPECT_EQ(record.lowerLimit[0][0], 25);
    EXPECT_EQ(record.upperLimit[0][0], 0);
    EXPECT_EQ(record.shapeType[0][0], 0);
    ASSERT_EQ(record.roiShapes[0].size(), 3);
    EXPECT_EQ(record.roiShapes[0][0]->type(), RoiShapeRect);
    EXPECT_EQ(record.roiShapes[0][0]->bounds, QRect(QPoint(3, 3), QPoint(3, 3)));
    // 9000 points announced, two given: capped, the rest clamped zeros.
    EXPECT_EQ(record.roiShapes[0][1]->partCount(), RePolygon::kMaxPolygonPoints);
    EXPECT_EQ(record.roiShapes[0][2]->bounds, QRect(QPoint(3, 3), QPoint(3, 3)));
}

TEST_F(DetectionRecordTest, savingAfterTheCountDroppedDeletesTheUnusedRows)
{
    setRow("detect0", "5");
    for (int k = 0; k < 5; ++k)
        setRow(QString("ROI0-%1").arg(k), "3 25 100 0 1 0 0 50 50 100 100");
    CammerSingleton record(0);
    record.loadFromDb(*query, kImage, &masks);
    ASSERT_EQ(record.roiCount[0], 5);
    record.roiCount[0] = 2;
    CammerSingleton::clearRoiList(record.roiShapes[0]);
    record.roiShapes[0] = {rectangle(5, 5, 30, 30), rectangle(40, 40, 60, 70)};
    ASSERT_TRUE(record.saveToDb(*query));
    // The count drops to 2 and the eight template numbers are written as zeros.
    EXPECT_EQ(row("detect0").toString(), "2 0 0 0 0 0 0 0 0");
    EXPECT_EQ(row("ROI0-0").toString(), "3 25 100 0 1 0 0 5 5 30 30");
    EXPECT_EQ(row("ROI0-1").toString(), "3 25 100 0 1 0 0 40 40 60 70");
    // The rows left over from the earlier count of 5, ROI0-2 to ROI0-4, are deleted by the save.
    for (int k = 2; k < 5; ++k)
        EXPECT_FALSE(row(QString("ROI0-%1").arg(k)).isValid()) << k;
}

TEST_F(DetectionRecordTest, saveThenLoadGivesAnEqualRecord)
{
    CammerSingleton saved(0);
    fillSample(saved);
    ASSERT_TRUE(saved.saveToDb(*query));
    // 13000 is the packed tool parameter, 10 and 900 the limits, tool 1, rectangle shape 1, output
    // index 4, then 0 and the corners.
    EXPECT_EQ(row("ROI0-0").toString(), "13000 10 900 1 1 4 0 50 60 150 160");
    // Output index 8, then a count of 3 and the points (400, 300), (440, 300), (400, 330).
    EXPECT_EQ(row("ROI0-2").toString(), "-5 -40 600 9 2 8 3 400 300 440 300 400 330 ");

    CammerSingleton loaded(0);
    loaded.loadFromDb(*query, kImage, &masks);
    EXPECT_TRUE(loaded.equals(saved));
    EXPECT_TRUE(saved.equals(loaded));

    // Saving the same record again changes nothing.
    const int rows = rowCount();
    ASSERT_TRUE(loaded.saveToDb(*query));
    // Resaving an equal record adds no rows, so names are replaced rather than repeated.
    EXPECT_EQ(rowCount(), rows);
}

TEST_F(DetectionRecordTest, aFailedSaveLeavesTheTableAsItWas)
{
    setRow("detect0", "0");
    // The trigger refuses only the ROI5-0 insert. saveToDb must then report failure and leave the
    // table as it was: detect0 still "0", no ROI0-0, and one row in all.
    ASSERT_TRUE(query->exec("create trigger refuse before insert on cammer0 when new.name = 'ROI5-0' "
                            "begin select raise(abort, 'refused'); end"));
    CammerSingleton record(0);
    fillSample(record);
    EXPECT_FALSE(record.saveToDb(*query));
    EXPECT_EQ(row("detect0").toString(), "0");
    EXPECT_FALSE(row("ROI0-0").isValid());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(DetectionRecordTest, eachCameraUsesItsOwnTable)
{
    CammerSingleton record(3);
    fillSample(record);
    ASSERT_TRUE(record.saveToDb(*query));
    // Camera 3 writes to cammer3 only, and cammer0 stays empty.
    EXPECT_EQ(rowCount(0), 0);
    EXPECT_TRUE(row("ROI5-0", 3).isValid());
}

TEST(DetectionRecord, recordsDifferingBeyondTheCountAreNotEqual)
{
    CammerSingleton a(0), b(0);
    fillSample(a);
    fillSample(b);
    EXPECT_TRUE(a.equals(b));
    // Slot 49 lies beyond the count of 3 and still breaks equality, because equals compares whole
    // arrays and not just the used slots.
    b.upperLimit[0][49] = 1;
    EXPECT_FALSE(a.equals(b));
    b.upperLimit[0][49] = 0;
    b.templateExtra[2][0] = 1;
    EXPECT_FALSE(a.equals(b));
    b.templateExtra[2][0] = 0;
    b.roiShapes[0][1]->bounds.translate(1, 0);
    // The circle's bounds and centre are both moved, so the shape geometry differs.
    static_cast<Circle *>(b.roiShapes[0][1])->xc += 1;
    EXPECT_FALSE(a.equals(b));
    CammerSingleton c(1);
    fillSample(c);
    // The same contents under another camera index are not equal.
    EXPECT_FALSE(a.equals(c));
}

TEST(DetectionRecord, copyFromReplacesEveryShapeWithUnselectedCopies)
{
    CammerSingleton source(2);
    fillSample(source);
    source.roiShapes[0][0]->setSelected(true);

    CammerSingleton destination(2);
    for (int t = 0; t < kDetectPositions; ++t)
        destination.roiShapes.append(RoiShapeList());
    for (int k = 0; k < 7; ++k)
        addShape(destination, 0, rectangle(1, 1, 9, 9), 0, 0, 0, 0);
    addShape(destination, 6, circle(50, 50, 10, 0), 0, 0, 0, 0);

    destination.copyFrom(source);
    EXPECT_TRUE(destination.equals(source));
    ASSERT_EQ(destination.roiShapes[0].size(), 3);
    EXPECT_TRUE(destination.roiShapes[6].isEmpty());
    EXPECT_NE(destination.roiShapes[0][0], source.roiShapes[0][0]);
    // The copy is a new object with the selection cleared. The destination's seven rectangles at
    // position 0 and its circle at position 6 are all gone.
    EXPECT_FALSE(destination.roiShapes[0][0]->isSelected());
}

TEST(DetectionRecord, copyFromAnUnloadedRecordKeepsEmptyLists)
{
    CammerSingleton source(0);
    CammerSingleton destination(0);
    fillSample(destination);
    // A source with no shape lists still leaves the destination with eight lists, all empty.
    destination.copyFrom(source);
    ASSERT_EQ(destination.roiShapes.size(), 8);
    for (const RoiShapeList &list : destination.roiShapes)
        EXPECT_TRUE(list.isEmpty());
}

// A record with fewer shape lists than the destination (one never loaded,
// or loaded from a table with fewer positions) is still copied exactly.
TEST(DetectionRecord, copyFromARecordWithFewerShapeListsIsEqual)
{
    const int sourceLists[] = {0, 3};
    for (int lists : sourceLists) {
        SCOPED_TRACE(lists);
        CammerSingleton source(0);
        for (int t = 0; t < lists; ++t)
            source.roiShapes.append(RoiShapeList());
        CammerSingleton destination(0);
        fillSample(destination);
        destination.copyFrom(source);
        // Equality holds both ways, so a list absent in one record compares equal to an empty one
        // in the other.
        EXPECT_TRUE(destination.equals(source));
        EXPECT_TRUE(source.equals(destination));
    }
}

TEST(DetectionRecord, travelsInAVariant)
{
    CammerSingleton record(4);
    const QVariant v = QVariant::fromValue(&record);
    EXPECT_EQ(v.value<CammerSingleton *>(), &record);
    // The pointer type is also registered by name with Qt's meta-type system.
    EXPECT_NE(QMetaType::type("CammerSingleton*"), QMetaType::UnknownType);
}

// The real path: the installed PARAM.db through the parameter manager's
// "dbIn" query.
class DetectionRecordStoreTest : public WorkDirTest
{
};

TEST_F(DetectionRecordStoreTest, roundTripThroughTheParameterManager)
{
    prepareWorkFolder();
    fillTextTable();
    {
        ParameterManager manager;
        manager.Init();
        CammerSingleton record(1);
        RoiMaskTable masks;
        record.loadFromDb(manager.paramQuery(), kImage, &masks);
        EXPECT_EQ(record.roiShapes.size(), 8);
        CammerSingleton::clearRoiList(record.roiShapes[2]);
        record.roiShapes[2] = {rectangle(100, 100, 200, 150)};
        // One rectangle from (100, 100) to (200, 150) at position 2. Corners count inclusively, so
        // its mask is 101 x 51.
        record.roiCount[2] = 1;
        record.shapeType[2][0] = 1;
        record.toolType[2][0] = 5;
        ASSERT_TRUE(record.saveToDb(manager.paramQuery()));

        CammerSingleton again(1);
        again.loadFromDb(manager.paramQuery(), kImage, &masks);
        EXPECT_TRUE(again.equals(record));
        EXPECT_EQ(masks[2][0].size(), cv::Size(101, 51));
    }
}

}  // namespace

namespace {

// A damaged row once read as zeros and its position passed every part: such
// a position is marked, and a save (of another position the operator taught)
// never writes over what the damage left in the file.
TEST_F(DetectionRecordTest, DamagedRowsMarkTheirPositionsWhoseStoredRowsASaveLeavesAsTheyAre)
{
    setRow("detect0", "1 0 0 0 0 0 0 0 0");
    setRow("ROI0-0", "x 99999999 -1 abc");
    setRow("detect1", "1 0 0 0 0 0 0 0 0");
    setRow("ROI1-0", "3 25 100 0 1 0 0 50 50 100 100");
    setRow("detect2", "2147483647 0 0 0 0 0 0 0 0");
    CammerSingleton record(0);
    const RecordLoadReport report = record.loadFromDb(*query, kImage, &masks);
    EXPECT_EQ(report.damagedRows, QStringList{"ROI0-0"});
    // "x 99999999 -1 abc" makes ROI0-0 damaged, and a count of 2147483647 is far above 50.
    EXPECT_EQ(report.badCountPositions, QList<int>{2});
    EXPECT_TRUE(record.isDamaged(0));
    EXPECT_FALSE(record.isDamaged(1));
    EXPECT_TRUE(record.isDamaged(2));
    EXPECT_FALSE(record.isDamaged(3)) << "a position without ROIs is no damage";

    record.toolParam[1][0] = 9;
    // Only position 1 changed. The save writes its row with tool parameter 9, but leaves the
    // damaged row and the bad count exactly as stored text.
    ASSERT_TRUE(record.saveToDb(*query));
    EXPECT_EQ(row("ROI0-0").toString(), "x 99999999 -1 abc");
    EXPECT_EQ(row("detect2").toString(), "2147483647 0 0 0 0 0 0 0 0");
    EXPECT_TRUE(row("ROI1-0").toString().startsWith("9 25 100"));
}

// Taught again, the position is stored and trusted.
TEST_F(DetectionRecordTest, APositionTaughtAgainIsTrustedAndStored)
{
    setRow("detect0", "1 0 0 0 0 0 0 0 0");
    setRow("ROI0-0", "x 99999999 -1 abc");
    CammerSingleton record(0);
    record.loadFromDb(*query, kImage, &masks);
    CammerSingleton edit(0);
    // copyFrom copies the contents but not the damage marks.
    edit.copyFrom(record);
    EXPECT_TRUE(record.positionEquals(edit, 0));
    EXPECT_FALSE(edit.isDamaged(0)) << "the marks stay with the record that was loaded";

    edit.toolParam[0][0] = 3;
    edit.upperLimit[0][0] = 100;
    // Changing position 0 makes only that position unequal.
    EXPECT_FALSE(record.positionEquals(edit, 0));
    EXPECT_TRUE(record.positionEquals(edit, 1));
    // Clearing the mark lets the save write position 0. The row then begins with 3, then lower 0
    // as it was loaded, then upper 100.
    record.clearDamage(0);
    record.copyFrom(edit);
    EXPECT_FALSE(record.isDamaged(0));
    ASSERT_TRUE(record.saveToDb(*query));
    EXPECT_TRUE(row("ROI0-0").toString().startsWith("3 0 100"));
}

}  // namespace
