/*
 * Holds the fake thermal camera's state and answers its HTTP requests with a status code and a
 * compact JSON body. handle splits the target into path and query, passes /sim/ paths to
 * handleControl, and logs every other request into requests. It answers the camera endpoints from
 * the sensor size, the LUT points, the instrument settings, the calibration state and the stored
 * measurement objects. The pixel buffer holds raw values; celsiusOf maps them through the points
 * by linear interpolation, and objectValue reads them. The /sim/ paths let a test read the log and
 * state and replace the LUT, the frame, and the stream and mute flags.
 */
#include "simcamera.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Index answered by /sensor/lut; only /sensor/luts/2 with the query "list" returns the points.
constexpr int kActiveLut = 2;
// Reported as max-packet-size by /stream/video/raw.
constexpr int kMaxPacketBytes = 1400;
const QByteArray kObjectsPrefix = "/isp/instrument/objects/";
const QByteArray kBootId = "\"5f0c2a86-sim\"";

QByteArray json(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Bare values: wrap and unwrap through an array.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Bare values are wrapped as "[2]" and returned as "2". A string keeps its quotes, so it stays
    // valid JSON.
    return wrapped.mid(1, wrapped.size() - 2);
}

SimCamera::Reply ok(const QJsonValue &value)
{
    return SimCamera::Reply{200, json(value)};
}

SimCamera::Reply status(int code)
{
    return SimCamera::Reply{code, QByteArray()};
}

QJsonObject spot(double celsius, int x, int y)
{
    return QJsonObject{{"t", celsius}, {"x", x}, {"y", y}};
}

}  // namespace

// The stream size starts equal to the sensor size, and the frame starts as a gradient.
SimCamera::SimCamera(int width, int height, const QJsonArray &lutPoints)
    : width(width), height(height), streamWidth(width), streamHeight(height), points(lutPoints)
{
    // Returned by GET /isp/instrument/jconfig until a PUT replaces the whole object.
    instrument = QJsonObject{{"emissivity", 1.0}, {"reflect-t", 20.0}, {"ambient-t", 20.0},
                             {"distance", 0.0},   {"rh", 0.5},         {"alarm-t", 100.0}};
    fillGradient();
}

// Fills the frame with raws from the first point's to the last point's, rising left to right in
// integer steps. With the default points and width 32, x=0 gives 1000, x=1 gives 1000+4000/31 →
// 1129 and x=31 gives 5000. With no points every pixel is 0.
void SimCamera::fillGradient()
{
    // Raw values across the covered range, left to right.
    const int low = points.isEmpty() ? 0 : points.first().toObject().value("r").toInt();
    const int high = points.isEmpty() ? 0 : points.last().toObject().value("r").toInt();
    pixels.resize(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = quint16(low + (high - low) * x / std::max(1, width - 1));
}

// Raws at or below the first point give its celsius, and raws beyond the last point give the last
// point's celsius. In between, the first segment whose end is at or above raw is interpolated;
// segments that do not rise are skipped. With the defaults, raw 2000 gives 20+20*1000/2000 = 30.
double SimCamera::celsiusOf(quint16 raw) const
{
    if (points.isEmpty())
        return 0.0;
    const QJsonObject first = points.first().toObject();
    if (raw <= first.value("r").toInt())
        return first.value("t").toDouble();
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QJsonObject a = points.at(i).toObject();
        const QJsonObject b = points.at(i + 1).toObject();
        const int r0 = a.value("r").toInt(), r1 = b.value("r").toInt();
        if (raw <= r1 && r1 > r0)
            return a.value("t").toDouble()
                   + (b.value("t").toDouble() - a.value("t").toDouble()) * (raw - r0) / (r1 - r0);
    }
    return points.last().toObject().value("t").toDouble();
}

SimCamera::Reply SimCamera::handle(const QByteArray &method, const QByteArray &target, const QByteArray &body)
{
    const int query = target.indexOf('?');
    const QByteArray path = query < 0 ? target : target.left(query);
    const QByteArray arguments = query < 0 ? QByteArray() : target.mid(query + 1);
    // Control paths are dispatched before logging, so they never show up in the request log.
    if (path.startsWith("/sim/"))
        return handleControl(method, path, body);
    // The logged path is the whole target, query included.
    requests.append(QJsonObject{{"method", QString::fromLatin1(method)},
                                {"path", QString::fromLatin1(target)},
                                {"body", QString::fromUtf8(body)}});

    if (method == "GET" && path == "/admin/boot-id")
        return Reply{200, kBootId};
    if (method == "GET" && path == "/sensor/dimension")
        return ok(QJsonObject{{"w", width}, {"h", height}});
    if (method == "GET" && path == "/sensor/lut")
        return ok(kActiveLut);
    // Answered only when the query string is exactly "list".
    if (method == "GET" && path == "/sensor/luts/" + QByteArray::number(kActiveLut) && arguments == "list")
        return ok(points);
    if (method == "GET" && path == "/stream/video/raw")
        return ok(QJsonObject{{"max-packet-size", kMaxPacketBytes}});
    if (path == "/isp/instrument/jconfig") {
        if (method == "GET")
            return ok(instrument);
        // The body must be a JSON object, which replaces the whole instrument object. Methods
        // other than GET and PUT fall through to 404.
        if (method == "PUT") {
            const QJsonDocument document = QJsonDocument::fromJson(body);
            if (!document.isObject())
                return status(400);
            instrument = document.object();
            return status(200);
        }
    }
    if (method == "PUT" && path == "/sensor/cali-mode") {
        const QByteArray mode = body.trimmed();
        // The body must be the JSON string "manual" or "auto"; it is stored without its quotes.
        if (mode != "\"manual\"" && mode != "\"auto\"")
            return status(400);
        calibrationMode = mode.mid(1, mode.size() - 2);
        return status(200);
    }
    if (method == "POST" && path == "/sensor/cali") {
        ++calibrations;
        return status(200);
    }
    // For "/isp/instrument/objects/regions/zone1?value" kind is "regions" and label is "zone1".
    // slash > 0 requires a non-empty kind, and the label may contain further slashes.
    if (path.startsWith(kObjectsPrefix)) {
        const QByteArray rest = path.mid(kObjectsPrefix.size());
        const int slash = rest.indexOf('/');
        if (slash > 0) {
            const QByteArray kind = rest.left(slash);
            const QString label = QString::fromUtf8(rest.mid(slash + 1));
            if (method == "GET" && arguments == "value")
                return objectValue(kind, label);
            if (method == "PUT")
                return putObject(kind, label, body);
        }
    }
    return status(404);
}

// Stores an object under "kind/label", replacing any earlier one with that key. The body's "label"
// must equal the label in the path, or the reply is 400.
SimCamera::Reply SimCamera::putObject(const QByteArray &kind, const QString &label, const QByteArray &body)
{
    if (kind != "points" && kind != "regions" && kind != "lines")
        return status(404);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || document.object().value("label").toString() != label)
        return status(400);
    objects.insert(kind + '/' + label.toUtf8(), document.object());
    return status(200);
}

SimCamera::Reply SimCamera::objectValue(const QByteArray &kind, const QString &label) const
{
    const auto found = objects.constFind(kind + '/' + label.toUtf8());
    if (found == objects.constEnd())
        return status(404);
    const QJsonObject object = found.value();
    // Coordinates are clamped into the sensor size, and an index past the frame's pixel count
    // reads 0.
    auto at = [this](int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return y * width + x < pixels.size() ? pixels[y * width + x] : quint16(0);
    };
    // A point answers one temperature; regions and lines are both measured over the bounding box
    // of their polygon.
    if (kind == "points") {
        const QJsonObject pos = object.value("pos").toObject();
        return ok(QJsonObject{{"t", celsiusOf(at(pos.value("x").toInt(), pos.value("y").toInt()))}});
    }
    QRect box;
    for (const QJsonValue &corner : object.value("polygon").toArray()) {
        // Polygon corners are rounded to whole pixels. QRect(p,p) is one pixel, and the box is the
        // union of all corners.
        const QPoint p(int(std::lround(corner.toObject().value("x").toDouble())),
                       int(std::lround(corner.toObject().value("y").toDouble())));
        box = box.isNull() ? QRect(p, p) : box.united(QRect(p, p));
    }
    box = box.intersected(QRect(0, 0, width, height));
    // A polygon with no corners, or one lying fully outside the frame, answers 200 with an empty
    // object.
    if (box.isEmpty())
        return ok(QJsonObject());
    double sum = 0, low = std::numeric_limits<double>::max(), high = -low;
    QPoint lowAt, highAt;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const double t = celsiusOf(at(x, y));
            sum += t;
            // Strict comparisons keep the first pixel in row order when temperatures tie.
            if (t < low) {
                low = t;
                lowAt = QPoint(x, y);
            }
            if (t > high) {
                high = t;
                highAt = QPoint(x, y);
            }
        }
    }
    // Equals the number of pixels scanned, because the loops cover the box's edges inclusively.
    const double count = double(box.width()) * box.height();
    return ok(QJsonObject{{"min", spot(low, lowAt.x(), lowAt.y())},
                          {"max", spot(high, highAt.x(), highAt.y())},
                          {"avg", QJsonObject{{"t", sum / count}}}});
}

SimCamera::Reply SimCamera::handleControl(const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    // The body is wrapped in brackets so that bare values such as true or a number parse. A body
    // that does not parse gives an undefined value, and every typed route below then answers 404.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]");
    const QJsonValue value = document.isArray() ? document.array().first() : QJsonValue();
    if (method == "GET" && path == "/sim/requests")
        return ok(requests);
    if (method == "POST" && path == "/sim/requests/clear") {
        requests = QJsonArray();
        return status(200);
    }
    // Object keys are listed in their stored "kind/label" form.
    if (method == "GET" && path == "/sim/state")
        return ok(QJsonObject{{"cali-mode", QString::fromLatin1(calibrationMode)},
                              {"calibrations", calibrations},
                              {"objects", QJsonArray::fromStringList([this] {
                                   QStringList keys;
                                   for (const QByteArray &key : objects.keys())
                                       keys << QString::fromUtf8(key);
                                   return keys;
                               }())}});
    if (method == "PUT" && path == "/sim/lut" && value.isArray()) {
        points = value.toArray();
        return status(200);
    }
    if (method == "PUT" && path == "/sim/frame" && value.isObject()) {
        const QJsonObject frame = value.toObject();
        const int w = frame.value("w").toInt(width);
        const int h = frame.value("h").toInt(height);
        if (w <= 0 || h <= 0)
            return status(400);
        // Every pixel starts at "fill" (0 when absent). "values", if given, must hold exactly w*h
        // raws and overwrite them; w=2, h=2, fill 1000 and no values give four pixels of 1000.
        QVector<quint16> next(w * h, quint16(frame.value("fill").toInt()));
        const QJsonArray values = frame.value("values").toArray();
        if (!values.isEmpty() && values.size() != w * h)
            return status(400);
        for (int i = 0; i < values.size(); ++i)
            next[i] = quint16(values.at(i).toInt());
        // Only the stream size follows the new frame. width and height stay the sensor's, and
        // /sensor/dimension and objectValue use those.
        streamWidth = w;
        streamHeight = h;
        pixels = next;
        return status(200);
    }
    // The body must be a JSON bool; any other value answers 404.
    if (method == "PUT" && path == "/sim/stream" && value.isBool()) {
        streamOn = value.toBool();
        return status(200);
    }
    if (method == "PUT" && path == "/sim/mute" && value.isBool()) {
        mute = value.toBool();
        return status(200);
    }
    return status(404);
}
