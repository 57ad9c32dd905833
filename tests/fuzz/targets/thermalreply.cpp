/*
 * Checks the thermal camera's HTTP reply parser, its JSON body reader and the temperature table
 * built from the JSON. The reply is parsed whole and in pieces, under a small body limit and under
 * the normal one, and both ways must end the same. A body that reads as JSON then goes to the
 * table builder, whose result must agree with its own flags and stay finite.
 */
#include "fuzztargets.h"

#include "cameras/thermal/restconnection.h"
#include "cameras/thermal/temperaturelut.h"
#include "httpreplyparser.h"
#include "restc.h"

#include <algorithm>
#include <cmath>

namespace {

// Small enough that short inputs reach the too-large paths too.
constexpr qsizetype kSmallBody = 64;

struct Outcome {
    HttpReplyParser::State state;
    int status;
    QByteArray body;
};

Outcome readReply(const QByteArray &bytes, qsizetype maxBody, bool whole)
{
    HttpReplyParser parser(maxBody);
    qsizetype at = 0;
    // Feeding stops as soon as the parser leaves Reading; closing must then settle it either way.
    for (size_t piece = 0; at < bytes.size() && parser.state() == HttpReplyParser::Reading; ++piece) {
        const qsizetype length =
            whole ? bytes.size() : std::min<qsizetype>(bytes.size() - at, qsizetype(kFuzzPieces[piece % std::size(kFuzzPieces)]));
        parser.feed(bytes.mid(int(at), int(length)));
        at += length;
    }
    parser.closed();
    FUZZ_CHECK(parser.state() != HttpReplyParser::Reading);
    return {parser.state(), parser.status(), parser.body()};
}

void checkReading(const QByteArray &bytes, qsizetype maxBody)
{
    const Outcome whole = readReply(bytes, maxBody, true);
    const Outcome pieces = readReply(bytes, maxBody, false);
    FUZZ_CHECK(whole.state == pieces.state);
    // Only a complete reply has a status and body worth comparing.
    if (whole.state != HttpReplyParser::Complete)
        return;
    FUZZ_CHECK(whole.status == pieces.status);
    FUZZ_CHECK(whole.body == pieces.body);
    FUZZ_CHECK(whole.status >= 100 && whole.status <= 599);
    FUZZ_CHECK(whole.body.size() <= maxBody);
}

void checkTable(const Json::Value &points)
{
    TemperatureLut lut;
    QString problem;
    const bool made = interpolateLutPoints(points, &lut, &problem);
    FUZZ_CHECK(made == lut.valid);
    FUZZ_CHECK(made == problem.isEmpty());
    if (!made)
        return;
    FUZZ_CHECK(lut.first >= 0 && lut.first <= lut.last && lut.last < TemperatureLut::kEntries);
    // Samples include raw values outside first to last: with first 10 and last 20 they are 0, 10,
    // 15, 20 and the last entry.
    for (int raw : {0, lut.first, (lut.first + lut.last) / 2, lut.last, TemperatureLut::kEntries - 1})
        FUZZ_CHECK(std::isfinite(lut.at(uint16_t(raw))));
}

}  // namespace

int fuzzThermalReply(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkReading(bytes, kSmallBody);
    checkReading(bytes, RESTC_MAX_REPLY_BYTES);

    // The body as the camera's JSON, as every reply is read, and as the
    // point list of its temperature table.
    const Outcome reply = readReply(bytes, RESTC_MAX_REPLY_BYTES, true);
    // An incomplete reply hands the raw bytes to the JSON reader, so it also sees inputs that are
    // not HTTP.
    const QByteArray body = reply.state == HttpReplyParser::Complete ? reply.body : bytes;
    Json::Value value;
    std::string errors;
    if (!RestConnection::parseBody(body.constData(), body.constData() + body.size(), &value, &errors))
        return 0;
    checkTable(value);
    return 0;
}
