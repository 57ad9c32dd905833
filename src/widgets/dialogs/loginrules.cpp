/*
 * Decides the login level from an entry, with the advanced code checked before the user password.
 * It also reads the user password out of the fixed-size field of the parameter record. The results
 * depend only on the arguments, the current time included.
 */
#include "widgets/dialogs/loginrules.h"

#include "params/systemparam.h"

#include <cstring>

namespace {
const char kTechnicianCode[] = "5861";
constexpr int kAdvancedLevel = 2;
constexpr int kPrimaryLevel = 1;
constexpr int kNotLoggedIn = 0;
}  // namespace

QString advancedCode(bool passwordsInUse, const QDateTime &now)
{
    QString code = QString::fromLatin1(kTechnicianCode);
    // "hh" gives the hour 00 to 23 with a leading zero, so 15:00 on 3 March appends "030315".
    if (passwordsInUse)
        code += now.toString(QStringLiteral("MMddhh"));
    return code;
}

int loginLevel(const QString &entered, bool passwordsInUse, const QString &password, const QDateTime &now)
{
    // Checked first, so an entry equal to both the code and the password earns level 2.
    if (entered == advancedCode(passwordsInUse, now))
        return kAdvancedLevel;
    if (entered == password)
        return kPrimaryLevel;
    return kNotLoggedIn;
}

QString userPassword(const SystemParam &record)
{
    // strnlen stops at the first zero byte or at the field's size, whichever comes first.
    const size_t length = strnlen(record.password, sizeof(record.password));
    return QString::fromUtf8(record.password, static_cast<int>(length));
}
