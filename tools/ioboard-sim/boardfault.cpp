/*
 * Maps each fault kind to its command word and renders a fault as the text the fault command
 * takes.
 */
#include "boardfault.h"

#include <array>

const char *BoardFault::name(Kind kind)
{
    static constexpr std::array<const char *, kKinds> names{
        "checksum", "tail", "length", "split", "noise", "late", "trickle", "flood", "unsolicited"};
    return names.at(static_cast<size_t>(kind));
}

QString BoardFault::describe() const
{
    const QString word = QLatin1String(name(kind));
    // An amount of 0 or less prints the bare word: {LateReply, 300} gives "late 300",
    // {BadChecksum, 0} gives "checksum".
    return amount > 0 ? QStringLiteral("%1 %2").arg(word).arg(amount) : word;
}
