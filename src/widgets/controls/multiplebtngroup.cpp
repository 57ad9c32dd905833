/*
 * Builds a fixed-size row of equal buttons: one per camera, plus an all-cameras button when there
 * are several cameras. All of them go into one button group with explicit ids. Each camera button
 * is named by its index so that disableButton can find it later.
 */
#include "widgets/controls/multiplebtngroup.h"
#include "widgets/widgetresources.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QtMath>

namespace {

constexpr int kButtonWidthPx = 80;
constexpr int kButtonHeightPx = 40;
constexpr int kSpacingPx = 2;
constexpr double kOwnCameraGrowth = 1.25;

}  // namespace

MultipleBtnGroup::MultipleBtnGroup(int count, QWidget *parent)
    : QWidget(parent)
{
    initWidgetResources();
    auto *group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("btnGroup"));
    auto *layout = new QHBoxLayout(this);
    for (int camera = 0; camera < count; ++camera) {
        // Group ids start at 0 while the shown number is camera + 1.
        auto *button = new QPushButton(tr("相机%1").arg(camera + 1), this);
        button->setFixedSize(kButtonWidthPx, kButtonHeightPx);
        button->setObjectName(QStringLiteral("button%1").arg(camera));
        group->addButton(button, camera);
        layout->addWidget(button);
    }
    if (count > 1) {
        auto *all = new QPushButton(tr("所有相机"), this);
        all->setFixedSize(kButtonWidthPx, kButtonHeightPx);
        // Given its id outright: the group's automatic numbering would make it
        // -1 here (one below the smallest id in use), not the -2 owners test.
        group->addButton(all, kAllCamerasId);
        layout->addWidget(all);
    }
    layout->setSpacing(kSpacingPx);
    // With SetFixedSize the widget follows the layout's size hint, so it resizes itself when a
    // button grows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setStyleSheet(QStringLiteral("QPushButton::disabled{background-color:#444444;}"));
}

void MultipleBtnGroup::disableButton(int index)
{
    auto *button = findChild<QPushButton *>(QStringLiteral("button%1").arg(index));
    if (!button)
        return;
    // From 80x40 this gives 100x50; a second call on the same button grows it again, to 125x63.
    button->setFixedSize(qRound(button->width() * kOwnCameraGrowth), qRound(button->height() * kOwnCameraGrowth));
    button->setEnabled(false);
}
