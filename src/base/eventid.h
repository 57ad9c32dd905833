#pragma once

#include <QDateTime>
#include <QString>

// Identifiers of published events. Form 1 is the random group alone (eight
// hexadecimal digits); any other form is "Trevol_#<group>_#<yyyyMMdd_hhmmss>"
// with the current local time, so ids made within one second differ only in
// their group.
QString MakeEventId(int form);

// The same with a given time, for tests and callers that already hold one.
QString MakeEventId(int form, const QDateTime &now);
