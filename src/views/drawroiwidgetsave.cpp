// Saving what was taught: the question, the change log, the commit and
// store of every changed camera's record, and the retraining it needs.
#include "views/drawroiwidget.h"

#include "detection/roi/cammersingleton.h"
#include "views/cammerwidget.h"
#include "detection/engine/detectengine.h"
#include "params/parametermanager.h"
#include "views/roichangelog.h"
#include "views/shownverdict.h"
#include "params/systemparam.h"
#include "views/teachinghost.h"
#include "widgets/dialogs/tipbox.h"

#include <QSqlQuery>

namespace {

bool enabled(const SystemParam &p, int d)
{
    return p.detectEnable[d] != 0;
}

bool copiesToPartner(const SystemParam &p)
{
    if (p.cavitySameAsProduct == 0)
        return false;
    if (p.machineType == MachineStandard)
        return p.detectEnable[0] != 0;
    return p.machineType == MachineTwoColour || p.machineType == MachineRotaryTable;
}

}  // namespace

void DrawROIWidget::SlotSaveData()
{
    const SystemParam &p = systemRecord;
    const int positions = positionsInUse();
    QList<int> changedCameras;
    for (int i = 0; i < views.size(); ++i) {
        CammerWidget *view = views.at(i);
        if (view && view->params && view->editParams && !view->params->equals(*view->editParams))
            changedCameras << i;
    }
    bool save = false;
    if (!changedCameras.isEmpty()) {
        tipbox question(2);
        question.setText(tr("是否保存参数的修改？"));
        save = question.exec() == 1;
    }
    if (save) {
        TeachingHost *host = teachingHost();
        for (int i : qAsConst(changedCameras)) {
            CammerWidget *view = views.at(i);
            const RoiChangeLog log = roiChangeLog(*view->params, *view->editParams, i, p.machineType, positions);
            for (const QString &line : log.lines) {
                if (host)
                    host->insertRecord(line);
            }
            CameraStation &station = view->station();
            const CameraStation::DataLock data = station.lockData();
            // What the results of the last checks were judged by.
            CammerSingleton checkedRecord(view->params->cameraIndex);
            checkedRecord.copyFrom(*view->params);
            // A position the operator changed is taught again: it is
            // trusted and stored, even where its stored rows were damaged.
            for (int t = 0; t < kDetectPositions; ++t) {
                if (!view->params->positionEquals(*view->editParams, t))
                    view->params->clearDamage(t);
            }
            view->params->copyFrom(*view->editParams);
            view->CommitRoiMasks();
            if (copiesToPartner(p)) {
                view->CopyPara();
                view->editParams->copyFrom(*view->params);
                view->ResetRoiMasks();
            }
            // A changed position shows no verdict, nor do its changed ROIs,
            // until it is checked with them.
            for (int t = 0; t < kDetectPositions; ++t) {
                if (!checkedRecord.positionEquals(*view->params, t))
                    view->markUnchecked(t, changedRois(checkedRecord, *view->params, t), true);
            }
            QSqlQuery query = ParameterManager::GetInstance()->paramQuery();
            if (!view->params->saveToDb(query))
                qWarning("camera %d: the taught ROIs could not be stored", i + 1);
            if (i < 8)
                retrainPending[i] = true;
            if (log.locationChanged) {
                QStringList trained;
                for (int d = 0; d < positions; ++d) {
                    if (!enabled(systemRecord, d))
                        continue;
                    station.trainLocation(d);
                    trained << QString::number(d + 1);
                }
                // The operator sees that the moved or changed location and
                // angle ROIs are in use from now on.
                if (!trained.isEmpty()) {
                    qInfo("camera %d: target location and angle correction retrained at positions %s", i + 1,
                          qPrintable(trained.join(QLatin1Char(','))));
                    if (host)
                        host->insertRecord(tr("%1号相机：目标定位和角度矫正已按修改的区域重新训练（检测位置 %2）")
                                               .arg(i + 1)
                                               .arg(trained.join(QLatin1Char(','))));
                }
            }
        }
    }
    for (int i = 0; i < views.size() && i < 8; ++i) {
        CammerWidget *view = views.at(i);
        if (!retrainPending[i] || !view)
            continue;
        retrainPending[i] = false;
        for (int d = 0; d < positions; ++d) {
            if (enabled(systemRecord, d))
                view->station().trainRois(d);
        }
    }
}
