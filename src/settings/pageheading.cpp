/*
 * Builds the fixed-height blue heading label a settings page puts above a group of controls, with
 * a translated marker before the title.
 */
#include "settings/pageheading.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

constexpr int kHeadingHeightPx = 50;

}  // namespace

QLabel *makePageHeading(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(QCoreApplication::translate("TabParamWidget", "· ") + title, parent);
    label->setFixedHeight(kHeadingHeightPx);
    label->setStyleSheet(QStringLiteral("QLabel{color: #2687F2;}"));
    return label;
}
