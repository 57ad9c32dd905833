/*
 * Turns status and vendor values into short text, parses the environment's vendor words back into
 * vendors, and sorts a reported maker name to the vendor library that serves it.
 */
#include "deviceidentity.h"
#include "corestatus.h"

#include <QString>

namespace camcore {

const char *statusText(Status status)
{
    switch (status) {
    case Status::Ok: return "ok";
    case Status::NotFound: return "not found";
    case Status::NotSupported: return "not supported";
    case Status::OutOfRange: return "out of range";
    case Status::AccessDenied: return "access denied";
    case Status::Disconnected: return "disconnected";
    case Status::BadState: return "bad state";
    case Status::InvalidArgument: return "invalid argument";
    case Status::Failed: return "failed";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

const char *vendorWord(Vendor vendor)
{
    switch (vendor) {
    case Vendor::Hikrobot: return "hik";
    case Vendor::MindVision: return "mind";
    case Vendor::Do3think: return "do3think";
    }
    return "";
}

std::optional<Vendor> vendorFromWord(const std::string &word)
{
    // Trimming and lowering make " HIK " match Hikrobot; a word matching none gives nullopt.
    const QString w = QString::fromStdString(word).trimmed().toLower();
    for (Vendor v : {Vendor::Hikrobot, Vendor::MindVision, Vendor::Do3think}) {
        if (w == QLatin1String(vendorWord(v)))
            return v;
    }
    return std::nullopt;
}

Vendor vendorOfMaker(const std::string &makerName, Vendor others)
{
    // Substrings are checked case-insensitively in this order and the first match wins;
    // "MindVision Co" gives MindVision, while a maker with no match, such as an empty name, goes
    // to others.
    const QString maker = QString::fromStdString(makerName);
    // Hikrobot cameras report "Hikrobot", older ones "Hikvision".
    if (maker.contains(QLatin1String("hik"), Qt::CaseInsensitive))
        return Vendor::Hikrobot;
    if (maker.contains(QLatin1String("mindvision"), Qt::CaseInsensitive))
        return Vendor::MindVision;
    if (maker.contains(QLatin1String("do3think"), Qt::CaseInsensitive))
        return Vendor::Do3think;
    return others;
}

}  // namespace camcore
