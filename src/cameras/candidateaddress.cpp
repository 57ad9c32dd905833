/*
 * Builds one candidate camera address from a pattern and checks it before anyone connects to it.
 */
#include "cameras/candidateaddress.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QHostAddress>

QString candidateAddress(const QString &pattern, int thirdNumber)
{
    if (pattern.isEmpty())
        return QString();
    // Without the placeholder, every third number would give the same text, so the pattern is
    // refused.
    if (!pattern.contains(QLatin1String("%1"))) {
        qWarning() << "camera address pattern" << pattern << "has no %1 for the third number";
        return QString();
    }
    const QString address = pattern.arg(thirdNumber);
    QHostAddress parsed;
    // setAddress parses only literal addresses, so host names fail here, and IPv6 results are
    // refused as well.
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol) {
        qWarning() << "camera address pattern" << pattern << "gives" << address << "- not an IPv4 address";
        return QString();
    }
    return address;
}
