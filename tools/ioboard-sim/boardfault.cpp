#include "boardfault.h"

QString BoardFault::describe() const
{
    switch (kind) {
    case BadChecksum:
        return QStringLiteral("checksum");
    case WrongTail:
        return QStringLiteral("tail");
    case WrongLength:
        return QStringLiteral("length %1").arg(amount);
    case SplitFrame:
        return QStringLiteral("split");
    case NoiseBytes:
        return QStringLiteral("noise");
    case LateReply:
        return QStringLiteral("late %1").arg(amount);
    case ByteTrickle:
        return QStringLiteral("trickle %1").arg(amount);
    case NoiseFlood:
        return QStringLiteral("flood %1").arg(amount);
    case Unsolicited:
        return QStringLiteral("unsolicited %1").arg(amount);
    }
    return QString();
}
