#include "widgets/widgetresources.h"

#include <QFont>
#include <QStringList>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerIcons()
{
    Q_INIT_RESOURCE(widgeticons);
    Q_INIT_RESOURCE(settingsicons);
}

namespace {

// The panel PC has SimHei and wenquanyi; a Linux machine usually has the
// WenQuanYi Zen Hei or Noto CJK packages instead. A substitute is only used
// where the named family is missing, and keeps Chinese text in one face
// with the metrics the layouts were made for.
void installFontSubstitutes()
{
    const QStringList chineseFaces{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Droid Sans Fallback")};
    QFont::insertSubstitutions(QStringLiteral("SimHei"), chineseFaces);
    QFont::insertSubstitutions(QStringLiteral("wenquanyi"), chineseFaces);
}

}  // namespace

void initWidgetResources()
{
    static const bool ready = [] {
        registerIcons();
        installFontSubstitutes();
        return true;
    }();
    Q_UNUSED(ready);
}
