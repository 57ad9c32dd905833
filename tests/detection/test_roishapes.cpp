/*
 * Tests the region-of-interest shapes made by createRoiShape and used through ROIInterface: type 1
 * builds a ClustomRect, 2 a RePolygon and 4 a Circle, as the casts below show. The helpers
 * fromText and fromJson load a shape and then call updateBounds, and the tests read bounds only
 * after that call. The tests cover the factory's fallback type, text and JSON round trips with
 * clamping into the image, equality, masks, handle picking, hit tests, nudging, moving, dragging,
 * corners, display names and the pen left set after drawing.
 */
#include "detection/roi/circle.h"
#include "detection/roi/clustomrect.h"
#include "detection/roi/repolygon.h"
#include "detection/roi/roiinterface.h"
#include "base/texttable.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Reads a shape's text form as the record loader does: the point count
// first, then the shape reads on from the same stream.
std::unique_ptr<ROIInterface> fromText(int type, QString text, int width, int height)
{
    // The shape comes back as a raw pointer, which the unique_ptr takes over.
    std::unique_ptr<ROIInterface> shape(createRoiShape(type));
    QTextStream in(&text, QIODevice::ReadOnly);
    // readRowNumber consumes the leading count. loadText then reads the shape's own numbers from
    // where the stream stands and receives the count in pointCount.
    const int pointCount = readRowNumber(in);
    // The image width and height go to loadText so it can clamp the shape into the image.
    shape->loadText(in, QJsonObject{{"width", width}, {"height", height}, {"pointCount", pointCount}});
    shape->updateBounds();
    return shape;
}

std::unique_ptr<ROIInterface> fromJson(int type, const QJsonObject &object)
{
    std::unique_ptr<ROIInterface> shape(createRoiShape(type));
    shape->loadJson(object);
    shape->updateBounds();
    return shape;
}

QRect edges(int l, int t, int r, int b)
{
    // QRect from two points takes inclusive corners, so edges(3, 3, 1277, 1021) is 1275 pixels
    // wide. QRect(x, y, w, h) takes a width instead.
    return QRect(QPoint(l, t), QPoint(r, b));
}

TEST(RoiShapeFactory, unknownTypesBecomeRectangles)
{
    // Each pair is a requested type and the type the shape reports. Types 1, 2 and 4 are kept; 0,
    // 3, 99 and -1 become rectangles. Every new shape starts with bounds (0, 0, 0, 0).
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {4, 4}, {0, 1}, {3, 1}, {99, 1}, {-1, 1}};
    for (const auto &c : cases) {
        std::unique_ptr<ROIInterface> shape(createRoiShape(c.first));
        EXPECT_EQ(shape->type(), c.second) << c.first;
        EXPECT_EQ(shape->bounds, QRect(0, 0, 0, 0));
    }
}

TEST(RoiTextForm, roundTripsOfTheThreeShapes)
{
    struct Case {
        int type;
        QString text;
    };
    // A circle's last text number packs two radii: the high 16 bits are the inner radius 30, the
    // low 16 bits the outer radius 100, 30 * 65536 + 100 = 1966180.
    const int v = 30 * 65536 + 100;
    // Rectangles and circles lead with a count of 0. A polygon leads with its point count and then
    // x y pairs; the trailing space is part of what toText writes for a polygon.
    const Case cases[] = {
        {1, "0 50 50 100 100"},
        {4, QString("0 320 240 %1").arg(v)},
        {2, "3 10 10 50 10 30 40 "},
        {2, "0 "},
    };
    for (const Case &c : cases) {
        auto shape = fromText(c.type, c.text, 640, 480);
        EXPECT_EQ(shape->toText(), c.text);
        auto again = fromText(c.type, shape->toText(), 640, 480);
        EXPECT_TRUE(again->equals(shape.get())) << c.text.toStdString();
    }
}

TEST(RoiTextForm, rectangleIsClampedIntoTheImage)
{
    // The image is 1280 by 1024 and a margin of 3 applies on each side: 1 rises to 3, and 5000
    // falls to 1280 - 3 = 1277 across and 1024 - 3 = 1021 down.
    auto shape = fromText(1, "0 1 1 5000 5000", 1280, 1024);
    EXPECT_EQ(shape->bounds, edges(3, 3, 1277, 1021));
}

TEST(RoiTextForm, invertedRectangleIsTurnedRound)
{
    auto shape = fromText(1, "0 200 150 100 50", 640, 480);
    EXPECT_EQ(shape->bounds, edges(100, 50, 200, 150));
    // The corners are swapped into order. The mask counts both inclusive edges, so it is 200 - 100
    // + 1 = 101 on each side.
    EXPECT_EQ(shape->mask().size(), cv::Size(101, 101));
}

TEST(RoiTextForm, circleSplitsItsRadiiAndGivesARingMask)
{
    auto shape = fromText(4, QString("0 320 240 %1").arg(30 * 65536 + 100), 640, 480);
    auto *circle = static_cast<Circle *>(shape.get());
    EXPECT_EQ(circle->xc, 320);
    EXPECT_EQ(circle->yc, 240);
    EXPECT_EQ(circle->r, 100);
    EXPECT_EQ(circle->rn, 30);
    const cv::Mat mask = circle->mask();
    // The mask spans twice the outer radius and marks with 255 only the pixels between the inner
    // and outer radius.
    ASSERT_EQ(mask.size(), cv::Size(200, 200));
    // at<uchar>(row, column): column 120 lies 20 pixels right of the centre at column 100.
    EXPECT_EQ(mask.at<uchar>(100, 100), 0);   // centre: inside the hole
    EXPECT_EQ(mask.at<uchar>(100, 120), 0);   // radius 20
    EXPECT_EQ(mask.at<uchar>(100, 160), 255); // radius 60
    EXPECT_EQ(mask.at<uchar>(100, 195), 255); // radius 95
    EXPECT_EQ(mask.at<uchar>(0, 0), 0);       // corner outside the disc
}

TEST(RoiTextForm, circleIsFittedIntoTheImage)
{
    auto shape = fromText(4, "0 20 200 50", 640, 480);
    auto *circle = static_cast<Circle *>(shape.get());
    // A disc at x 20 with radius 50 would cross the margin, so the radius shrinks to 20 - 3 = 17.
    // The box is then x 3, y 200 - 17 = 183, size 2 * 17 = 34.
    EXPECT_EQ(circle->r, 17);
    EXPECT_EQ(shape->bounds, QRect(3, 183, 34, 34));
}

TEST(RoiTextForm, polygonCountIsCappedAndAShortRowReadsZeros)
{
    QString text = "9000";
    for (int i = 0; i < 9000; ++i)
        text += QString(" %1 %2").arg(10 + i % 50).arg(20 + i % 40);
    auto shape = fromText(2, text, 640, 480);
    // The 9000 stated points are cut to kMaxPolygonPoints.
    EXPECT_EQ(shape->partCount(), RePolygon::kMaxPolygonPoints);

    // The row claims 4 points but gives only two pairs.
    auto shortRow = fromText(2, "4 10 10 50 10", 640, 480);
    ASSERT_EQ(shortRow->partCount(), 4);
    // The missing pairs read as 0 and are clamped to the margin.
    EXPECT_EQ(static_cast<RePolygon *>(shortRow.get())->point(2), QPoint(3, 3));
    EXPECT_EQ(static_cast<RePolygon *>(shortRow.get())->point(3), QPoint(3, 3));
}

TEST(RoiTextForm, emptyPolygonSitsAtTheFirstEntryWithNoSize)
{
    auto shape = fromText(2, "0", 640, 480);
    EXPECT_EQ(shape->partCount(), 0);
    EXPECT_EQ(shape->bounds, QRect(0, 0, 0, 0));
    EXPECT_TRUE(shape->mask().empty());
    // A negative count reads as no points.
    auto negative = fromText(2, "-5 1 2", 640, 480);
    EXPECT_EQ(negative->partCount(), 0);
}

TEST(RoiJsonForm, roundTripsOfTheThreeShapes)
{
    const QJsonObject rect{{"x", 5}, {"y", 6}, {"right", 70}, {"bottom", 80}};
    const QJsonObject circle{{"xc", 100}, {"yc", 90}, {"r", 40}, {"rn", 10}};
    const QJsonObject polygon{{"points", QJsonArray{QJsonObject{{"x", 1}, {"y", 2}}, QJsonObject{{"x", 30}, {"y", 4}},
                                                    QJsonObject{{"x", 9}, {"y", 50}}}}};
    const std::pair<int, QJsonObject> cases[] = {{1, rect}, {4, circle}, {2, polygon}};
    for (const auto &c : cases) {
        auto shape = fromJson(c.first, c.second);
        QJsonObject saved;
        shape->saveJson(saved);
        // The saved object must equal the input exactly, so each shape writes only its own keys.
        EXPECT_EQ(saved, c.second) << c.first;
    }
    // Rectangle bounds keep both edges inclusive. A circle's box is (xc - r, yc - r, 2r, 2r) =
    // (60, 50, 80, 80). A polygon's box spans from its smallest to largest coordinates with width
    // max - min, (1, 2) to (30, 50) giving 29 by 48.
    EXPECT_EQ(fromJson(1, rect)->bounds, edges(5, 6, 70, 80));
    EXPECT_EQ(fromJson(4, circle)->bounds, QRect(60, 50, 80, 80));
    EXPECT_EQ(fromJson(2, polygon)->bounds, QRect(1, 2, 29, 48));
}

TEST(RoiJsonForm, missingKeysReadAsZero)
{
    auto shape = fromJson(1, QJsonObject{{"right", 9}, {"bottom", 9}});
    // Missing x and y load as 0.
    EXPECT_EQ(shape->bounds, edges(0, 0, 9, 9));
}

TEST(RoiJsonForm, polygonFromJsonIsCappedToo)
{
    QJsonArray points;
    for (int i = 0; i < RePolygon::kMaxPolygonPoints + 10; ++i)
        points.append(QJsonObject{{"x", i % 100}, {"y", i % 77}});
    auto shape = fromJson(2, QJsonObject{{"points", points}});
    EXPECT_EQ(shape->partCount(), RePolygon::kMaxPolygonPoints);
}

TEST(RoiJsonForm, innerRadiusAboveOuterShrinksToIt)
{
    auto shape = fromJson(4, QJsonObject{{"xc", 100}, {"yc", 100}, {"r", 40}, {"rn", 60}});
    // An inner radius of 60 above the outer 40 is cut to 40. The hole then fills the disc and no
    // mask pixel is set.
    EXPECT_EQ(static_cast<Circle *>(shape.get())->rn, 40);
    const cv::Mat mask = shape->mask();
    ASSERT_EQ(mask.size(), cv::Size(80, 80));
    EXPECT_EQ(cv::countNonZero(mask), 0);
}

TEST(RoiEquals, needsTheSameTypeAndGeometry)
{
    // Both shapes load from an empty object, so they differ only in type.
    auto rect = fromJson(1, QJsonObject());
    auto circle = fromJson(4, QJsonObject());
    EXPECT_FALSE(rect->equals(circle.get()));
    EXPECT_FALSE(circle->equals(rect.get()));
    auto a = fromJson(1, QJsonObject{{"x", 1}, {"y", 1}, {"right", 9}, {"bottom", 9}});
    auto b = fromJson(1, QJsonObject{{"x", 1}, {"y", 1}, {"right", 9}, {"bottom", 9}});
    auto c = fromJson(1, QJsonObject{{"x", 1}, {"y", 1}, {"right", 9}, {"bottom", 10}});
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(c.get()));
    EXPECT_FALSE(a->equals(nullptr));
}

TEST(RoiMask, rectangleIsAllInsideAndFullDiscHasNoHole)
{
    // Inclusive edges 10..29 by 10..19 give a 20 by 10 mask with all 200 pixels set.
    auto rect = fromJson(1, QJsonObject{{"x", 10}, {"y", 10}, {"right", 29}, {"bottom", 19}});
    const cv::Mat m = rect->mask();
    ASSERT_EQ(m.size(), cv::Size(20, 10));
    EXPECT_EQ(cv::countNonZero(m), 200);

    auto disc = fromJson(4, QJsonObject{{"xc", 50}, {"yc", 50}, {"r", 10}, {"rn", 0}});
    // With inner radius 0 the centre (10, 10) of the 20 by 20 mask is inside the disc.
    EXPECT_EQ(disc->mask().at<uchar>(10, 10), 255);
}

TEST(RoiMask, polygonIsFilledInsideItsBox)
{
    auto triangle = fromJson(2, QJsonObject{{"points", QJsonArray{QJsonObject{{"x", 10}, {"y", 10}},
                                                                   QJsonObject{{"x", 50}, {"y", 10}},
                                                                   QJsonObject{{"x", 10}, {"y", 50}}}}});
    const cv::Mat m = triangle->mask();
    // The polygon's box is 40 by 40 (max - min), and the mask is that box. (5, 5) lies near the
    // right angle; (35, 35) lies beyond the long side.
    ASSERT_EQ(m.size(), cv::Size(40, 40));
    EXPECT_EQ(m.at<uchar>(5, 5), 255);
    EXPECT_EQ(m.at<uchar>(35, 35), 0);
}

TEST(RoiHandles, rectangleCornersAndEdges)
{
    auto rect = fromJson(1, QJsonObject{{"x", 100}, {"y", 100}, {"right", 199}, {"bottom", 199}});
    int handle = 99;
    EXPECT_FALSE(rect->handleAt(QPoint(100, 100), &handle)) << "not selected";
    // handleAt writes -1 through the pointer even when it finds nothing, replacing the 99.
    EXPECT_EQ(handle, -1);

    rect->setSelected(true);
    struct Case {
        QPoint p;
        int handle;
    };
    // Rectangle handles are numbered row by row: 0 top-left, 1 top, 2 top-right, 3 left, 4 right,
    // 5 bottom-left, 6 bottom, 7 bottom-right. The centre and far points pick none.
    const Case cases[] = {
        {{102, 98}, 0}, {{150, 101}, 1}, {{198, 102}, 2}, {{101, 150}, 3}, {{197, 150}, 4},
        {{101, 198}, 5}, {{150, 198}, 6}, {{199, 199}, 7}, {{150, 150}, -1}, {{300, 300}, -1},
        {{150, 124}, 1}, {{150, 125}, -1},  // edge tolerance is width / 4 = 25
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rect->handleAt(c.p, &handle), c.handle >= 0) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(handle, c.handle) << c.p.x() << "," << c.p.y();
    }
}

TEST(RoiHandles, circleHandlesLieOnTheRing)
{
    auto circle = fromJson(4, QJsonObject{{"xc", 200}, {"yc", 200}, {"r", 100}, {"rn", 0}});
    circle->setSelected(true);
    struct Case {
        QPoint p;
        int handle;
    };
    // Here handle 1 lies at the larger y, below the centre in image coordinates, and 6 above it.
    // The diagonal points are about 99 pixels from the centre, on the ring of radius 100. The
    // centre and a point 130 away pick none.
    const Case cases[] = {
        {{200, 300}, 1}, {{200, 100}, 6}, {{100, 200}, 3}, {{300, 200}, 4},
        {{130, 270}, 0}, {{270, 270}, 2}, {{130, 130}, 5}, {{270, 130}, 7},
        {{200, 200}, -1}, {{200, 330}, -1},
    };
    int handle = 0;
    for (const Case &c : cases) {
        // Only the handle written back is checked here, not the returned flag.
        circle->handleAt(c.p, &handle);
        EXPECT_EQ(handle, c.handle) << c.p.x() << "," << c.p.y();
    }
}

TEST(RoiHandles, polygonHandleIsTheFirstNearPoint)
{
    RePolygon polygon;
    polygon.loadJson(QJsonObject{{"points", QJsonArray{QJsonObject{{"x", 10}, {"y", 10}},
                                                        QJsonObject{{"x", 25}, {"y", 10}},
                                                        QJsonObject{{"x", 100}, {"y", 100}}}}});
    polygon.setSelected(true);
    int handle = 0;
    // (20, 12) is about 10 pixels from point 0 and about 5 from point 1. Point 0 wins because the
    // points are tried in order and the first near one is taken, not the nearest.
    EXPECT_TRUE(polygon.handleAt(QPoint(20, 12), &handle));
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(polygon.handleAt(QPoint(99, 101), &handle));
    EXPECT_EQ(handle, 2);
    EXPECT_FALSE(polygon.handleAt(QPoint(60, 60), &handle));
}

TEST(RoiHitTest, smallPolygonsAreHitAnywhereInTheirGrownBox)
{
    auto small = fromJson(2, QJsonObject{{"points", QJsonArray{QJsonObject{{"x", 100}, {"y", 100}},
                                                               QJsonObject{{"x", 140}, {"y", 100}},
                                                               QJsonObject{{"x", 100}, {"y", 140}}}}});
    // The small triangle's box is 100..140. It is grown left and up, so (85, 85) hits and (150,
    // 150), beyond the right and bottom, misses.
    EXPECT_TRUE(small->hitTest(QPoint(135, 135))) << "outside the outline, inside the box";
    EXPECT_TRUE(small->hitTest(QPoint(85, 85)));
    EXPECT_FALSE(small->hitTest(QPoint(150, 150))) << "the box grows left and up only";

    auto large = fromJson(2, QJsonObject{{"points", QJsonArray{QJsonObject{{"x", 100}, {"y", 100}},
                                                               QJsonObject{{"x", 300}, {"y", 100}},
                                                               QJsonObject{{"x", 100}, {"y", 300}}}}});
    // The large triangle is tested against its outline: (280, 280) lies beyond the long side.
    EXPECT_TRUE(large->hitTest(QPoint(120, 120)));
    EXPECT_FALSE(large->hitTest(QPoint(280, 280)));
    EXPECT_FALSE(large->hitTest(QPoint(100, 200))) << "on the outline is not strictly inside";
}

TEST(RoiHitTest, rectangleAndCircleGrowBy20)
{
    auto rect = fromJson(1, QJsonObject{{"x", 100}, {"y", 100}, {"right", 150}, {"bottom", 150}});
    // The box 100..150 grown by 20 on each side runs 80..170, so 79 misses.
    EXPECT_TRUE(rect->hitTest(QPoint(80, 80)));
    EXPECT_TRUE(rect->hitTest(QPoint(170, 170)));
    EXPECT_FALSE(rect->hitTest(QPoint(79, 100)));
    auto circle = fromJson(4, QJsonObject{{"xc", 100}, {"yc", 100}, {"r", 10}});
    // The circle has no rn key, so rn reads as 0. Its box 90..110 grown by 20 runs 70..130, so 71
    // hits and 69 misses.
    EXPECT_TRUE(circle->hitTest(QPoint(71, 100)));
    EXPECT_FALSE(circle->hitTest(QPoint(69, 100)));
}

TEST(RoiNudge, rectangleStopsAtTheMargin)
{
    auto rect = fromJson(1, QJsonObject{{"x", 3}, {"y", 10}, {"right", 50}, {"bottom", 60}});
    // nudge(part, direction, width, height): part 0 moves the top-left corner and part 1 the
    // bottom-right one. Direction 0 is up, 1 left, 2 down and 3 right, one pixel each, and the
    // margin of 3 stops the left edge.
    rect->nudge(0, 1, 640, 480);
    EXPECT_EQ(rect->bounds.left(), 3);
    rect->nudge(0, 0, 640, 480);
    EXPECT_EQ(rect->bounds.top(), 9);
    rect->nudge(1, 3, 640, 480);
    EXPECT_EQ(rect->bounds.right(), 51);
    rect->nudge(1, 2, 640, 480);
    EXPECT_EQ(rect->bounds.bottom(), 61);
}

TEST(RoiNudge, circleChangesRadiiOrCentre)
{
    auto circle = fromJson(4, QJsonObject{{"xc", 100}, {"yc", 100}, {"r", 40}, {"rn", 10}});
    auto *c = static_cast<Circle *>(circle.get());
    // On a circle, part 1 is the outer radius, part 0 the inner one and part 2 the centre.
    // Direction 0 adds 10 and 1 adds 1 to a radius; direction 3 takes 10 from it, so rn goes 11 to
    // 1, and it moves the centre right by 1.
    circle->nudge(1, 0, 640, 480);
    EXPECT_EQ(c->r, 50);
    circle->nudge(0, 1, 640, 480);
    EXPECT_EQ(c->rn, 11);
    circle->nudge(2, 3, 640, 480);
    EXPECT_EQ(c->xc, 101);
    circle->nudge(0, 3, 640, 480);
    EXPECT_EQ(c->rn, 1);
}

TEST(RoiNudge, polygonPointIsClampedAndOtherPartsIgnored)
{
    auto polygon = fromText(2, "2 3 10 40 40", 640, 480);
    // Point 0 sits at x 3, so a step left stays on the margin.
    polygon->nudge(0, 1, 640, 480);
    EXPECT_EQ(static_cast<RePolygon *>(polygon.get())->point(0), QPoint(3, 10));
    polygon->nudge(1, 2, 640, 480);
    EXPECT_EQ(static_cast<RePolygon *>(polygon.get())->point(1), QPoint(40, 41));
    // Part 5 names no point; the call only has to return.
    polygon->nudge(5, 2, 640, 480);
}

TEST(RoiMove, polygonStaysInsideTheImage)
{
    auto polygon = fromText(2, "3 10 10 50 10 30 40", 640, 480);
    polygon->move(-100, 0, 640, 480);
    // A move stops at the image edge itself, x 0, with no margin.
    EXPECT_EQ(polygon->bounds.x(), 0);
    polygon->move(1000, 1000, 640, 480);
    // Polygon width is max - min, so x + width is the largest x, kept at 639 for a 640-wide image.
    EXPECT_EQ(polygon->bounds.x() + polygon->bounds.width(), 639);
    EXPECT_EQ(polygon->bounds.y() + polygon->bounds.height(), 479);
}

TEST(RoiMove, circleCentreFollowsAtUpdateBounds)
{
    auto circle = fromJson(4, QJsonObject{{"xc", 100}, {"yc", 100}, {"r", 20}});
    circle->move(5, -7, 640, 480);
    // The centre is checked after updateBounds, which recomputes xc and yc from the moved bounds.
    circle->updateBounds();
    auto *c = static_cast<Circle *>(circle.get());
    EXPECT_EQ(c->xc, 105);
    EXPECT_EQ(c->yc, 93);
    EXPECT_EQ(c->r, 20);
}

TEST(RoiDrag, rectangleHandlesMoveTheirEdges)
{
    struct Case {
        int handle;
        QRect expected;
    };
    // Each handle drags the edges it sits on by the pointer's change, (5, 5) here, using the
    // handleAt numbering. Handle 8 leaves the rectangle unchanged.
    const Case cases[] = {
        {0, edges(15, 25, 50, 50)}, {1, edges(10, 25, 50, 50)}, {2, edges(10, 25, 55, 50)},
        {3, edges(15, 20, 50, 50)}, {4, edges(10, 20, 55, 50)}, {5, edges(15, 20, 50, 55)},
        {6, edges(10, 20, 50, 55)}, {7, edges(10, 20, 55, 55)}, {8, edges(10, 20, 50, 50)},
    };
    for (const Case &c : cases) {
        auto rect = fromJson(1, QJsonObject{{"x", 10}, {"y", 20}, {"right", 50}, {"bottom", 50}});
        rect->dragHandle(c.handle, QPoint(0, 0), QPoint(5, 5));
        EXPECT_EQ(rect->bounds, c.expected) << c.handle;
    }
}

TEST(RoiDrag, circleRadiusFollowsThePointer)
{
    auto circle = fromJson(4, QJsonObject{{"xc", 100}, {"yc", 100}, {"r", 20}, {"rn", 10}});
    // The outer radius becomes the pointer's distance from the centre, sqrt(3² + 4²) = 5. The
    // inner radius of 10 is then cut to 5 so it does not exceed it.
    circle->dragHandle(3, QPoint(0, 0), QPoint(103, 104));
    EXPECT_EQ(static_cast<Circle *>(circle.get())->r, 5);
    EXPECT_EQ(static_cast<Circle *>(circle.get())->rn, 5);
}

TEST(RoiDrag, polygonPointMovesAndUnknownHandlesAreIgnored)
{
    auto polygon = fromText(2, "2 10 10 40 40", 640, 480);
    polygon->dragHandle(1, QPoint(0, 0), QPoint(-3, 2));
    polygon->dragHandle(7, QPoint(0, 0), QPoint(3, 3));
    polygon->dragHandle(-1, QPoint(0, 0), QPoint(3, 3));
    // Only handle 1 moves, by (-3, 2), from (40, 40) to (37, 42). Handles 7 and -1 name no point.
    EXPECT_EQ(static_cast<RePolygon *>(polygon.get())->point(1), QPoint(37, 42));
}

TEST(RoiCorners, perShape)
{
    auto rect = fromJson(1, QJsonObject{{"x", 1}, {"y", 2}, {"right", 3}, {"bottom", 4}});
    // Rectangle corners run clockwise from top-left.
    EXPECT_EQ(rect->corners(), (QList<QPoint>{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
    auto circle = fromJson(4, QJsonObject{{"xc", 100}, {"yc", 50}, {"r", 21}});
    // Circle corners sit r / 2 from the centre with integer division: 21 / 2 = 10.
    EXPECT_EQ(circle->corners(), (QList<QPoint>{{90, 40}, {110, 40}, {110, 60}, {90, 60}}));
    EXPECT_EQ(rect->anchor(), QPoint(1, 2));
    // The circle's anchor is its box's top-left, (100 - 21, 50 - 21).
    EXPECT_EQ(circle->anchor(), QPoint(79, 29));
    EXPECT_EQ(rect->partCount(), 2);
    // Part counts match the parts that nudge moves: two corners for a rectangle, two radii and the
    // centre for a circle.
    EXPECT_EQ(circle->partCount(), 3);
}

TEST(RoiDisplayName, comesFromTheTextTable)
{
    // fillTextTable must run before displayName reads the table.
    fillTextTable();
    // Language is global. The test saves it, sets 0 and puts it back so later tests see the
    // previous value.
    const int previous = Language;
    Language = 0;
    EXPECT_EQ(std::unique_ptr<ROIInterface>(createRoiShape(1))->displayName(), QString::fromUtf8("矩形"));
    EXPECT_EQ(std::unique_ptr<ROIInterface>(createRoiShape(2))->displayName(), QString::fromUtf8("多边形"));
    EXPECT_EQ(std::unique_ptr<ROIInterface>(createRoiShape(4))->displayName(), QString::fromUtf8("圆形"));
    Language = previous;
}

TEST(RoiDraw, selectedShapesAreMagentaAndThePenStaysSet)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::green, 1));
    auto rect = fromJson(1, QJsonObject{{"x", 10}, {"y", 10}, {"right", 50}, {"bottom", 50}});
    rect->draw(&painter);
    // Drawing leaves the painter's pen set: width 3, and the caller's green kept while the shape
    // is unselected.
    EXPECT_EQ(painter.pen().width(), 3);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    rect->setSelected(true);
    rect->draw(&painter);
    // A selected shape draws in magenta.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::magenta));

    auto circle = fromJson(4, QJsonObject{{"xc", 50}, {"yc", 50}, {"r", 20}, {"rn", 5}});
    // The circle is drawn at half scale.
    circle->drawScaled(&painter, 0.5f, 0.5f);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::yellow));
    painter.end();
    // Pixel (10, 30) lies on the rectangle's left edge, last drawn while selected.
    EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::magenta));
}

}  // namespace
