#include "mojuwizard.h"

#include "globals.h"
#include "systemparam.h"

#include <QLabel>
#include <QVBoxLayout>

MoJuWizard *gpMainWidget = nullptr;

MoJuWizard::MoJuWizard(int loadedStation, QWidget *parent)
    : QWidget(parent)
{
    gpMainWidget = this;
    if (loadedStation != kStationUnchanged)
        station = loadedStation;

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Mould monitor %1").arg(programVersion()), this);
    title->setObjectName(QStringLiteral("pLabelTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}
