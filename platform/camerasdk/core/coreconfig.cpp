/*
 * Builds the core's camera configuration from environment variables. fromEnvironment first parses
 * the emulated-camera list with parseEmulatedCameras. It then gives each parsed camera a frames
 * folder by its position in the list, and reads the direct addresses and the vendor for other
 * makers. It decides on bus scanning last, because that depends on both lists. A bad emulated
 * entry discards the whole list with a warning, while a bad vendor word keeps the default and only
 * warns.
 */
#include "coreconfig.h"

#include <QDebug>
#include <QString>
#include <QStringList>

namespace camcore {

namespace {

const char kEmulatedVariable[] = "MOULD_EMULATED_CAMERAS";
const char kFramesVariablePrefix[] = "MOULD_CAMERA_FRAMES_";
const char kAddressesVariable[] = "MOULD_GENICAM_ADDRESSES";
const char kVendorVariable[] = "MOULD_GENICAM_VENDOR";
const char kScanVariable[] = "MOULD_CAMERA_SCAN";

// Gives the maker word used in default serials. The final "" is reached only for a value outside
// the three enumerators.
const char *serialWord(Vendor vendor)
{
    switch (vendor) {
    case Vendor::Hikrobot: return "HIK";
    case Vendor::MindVision: return "MIND";
    case Vendor::Do3think: return "DVP";
    }
    return "";
}

// Splits on commas and trims each item, dropping items that are empty or only whitespace: " a, ,b
// " gives {"a", "b"}, and an empty string gives no items.
std::vector<std::string> listOf(const QString &text)
{
    std::vector<std::string> items;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.push_back(trimmed.toStdString());
    }
    return items;
}

}  // namespace

std::string defaultEmulatedSerial(Vendor vendor, int number)
{
    // Pads the number to at least two digits and never cuts it: (MindVision, 3) gives
    // "EMU-MIND-03", and (Hikrobot, 123) gives "EMU-HIK-123".
    return QStringLiteral("EMU-%1-%2")
        .arg(QLatin1String(serialWord(vendor)))
        .arg(number, 2, 10, QLatin1Char('0'))
        .toStdString();
}

bool parseEmulatedCameras(const std::string &text, std::vector<EmulatedCameraSetup> *setups,
                          std::string *error)
{
    std::vector<EmulatedCameraSetup> parsed;
    // Entries collect in a local vector, so *setups is written only when every entry parsed; after
    // a failure the caller's vector is unchanged.
    for (const std::string &entry : listOf(QString::fromStdString(text))) {
        const QStringList parts = QString::fromStdString(entry).split(QLatin1Char(':'));
        // parts.value returns an empty string for a missing part, so a bare "mind" yields an empty
        // serial and mode. A maker word vendorFromWord does not recognise fails the entry.
        const auto vendor = vendorFromWord(parts.value(0).toStdString());
        const QString mode = parts.value(2).trimmed().toLower();
        // Rejects more than three colon parts, or a third part other than "mono" in any case. For
        // example, "hik:A:rgb" and "mind:A:mono:x" both fail.
        if (!vendor || parts.size() > 3 || (!mode.isEmpty() && mode != QLatin1String("mono"))) {
            if (error)
                *error = "bad emulated camera \"" + entry + "\" (maker[:serial[:mono]], maker hik, mind or do3think)";
            return false;
        }
        EmulatedCameraSetup setup;
        setup.vendor = *vendor;
        setup.serial = parts.value(1).trimmed().toStdString();
        // The default number is the entry's position from 1, counting entries that named a serial:
        // "mind,hik:X,mind" gives EMU-MIND-01, X, EMU-MIND-03.
        if (setup.serial.empty())
            setup.serial = defaultEmulatedSerial(setup.vendor, int(parsed.size()) + 1);
        setup.colour = mode.isEmpty();
        parsed.push_back(setup);
    }
    if (setups)
        *setups = std::move(parsed);
    return true;
}

CoreConfig CoreConfig::fromEnvironment()
{
    CoreConfig config;
    std::string error;
    if (!parseEmulatedCameras(qEnvironmentVariable(kEmulatedVariable).toStdString(), &config.emulated,
                              &error)) {
        qWarning().noquote() << kEmulatedVariable << ":" << QString::fromStdString(error)
                             << "- no emulated camera";
        config.emulated.clear();
    }
    // Camera i reads the variable numbered i+1, so the second camera reads MOULD_CAMERA_FRAMES_2.
    // An unset variable leaves framesFolder empty.
    for (size_t i = 0; i < config.emulated.size(); ++i) {
        const QByteArray name = kFramesVariablePrefix + QByteArray::number(qulonglong(i + 1));
        config.emulated[i].framesFolder = qEnvironmentVariable(name.constData()).toStdString();
    }
    config.addresses = listOf(qEnvironmentVariable(kAddressesVariable));

    const QString vendorText = qEnvironmentVariable(kVendorVariable);
    if (!vendorText.isEmpty()) {
        if (const auto vendor = vendorFromWord(vendorText.toStdString()))
            config.otherMakers = *vendor;
        else
            qWarning().noquote() << kVendorVariable << "=" << vendorText
                                 << "is not hik, mind or do3think; using mind";
    }
    // Only a value that trims to "off", in any case, turns scanning off; any other value, or none,
    // leaves it on.
    const bool scanOff =
        qEnvironmentVariable(kScanVariable).trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
    // Scanning also stays off whenever emulated cameras or addresses were given.
    config.scanBuses = !scanOff && config.emulated.empty() && config.addresses.empty();
    return config;
}

}  // namespace camcore
