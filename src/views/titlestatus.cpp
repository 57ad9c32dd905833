/*
 * Builds a camera title bar's colour and status text from the view state. The checks run in a
 * fixed order: a fault text first, then an NG hold, learning, stopped, and last the step phase
 * while running. The position name depends on the machine type: four positions on two-colour and
 * rotary-table machines, two otherwise. When delayText gives one, the remaining running delay is
 * appended after a space.
 */
#include "views/titlestatus.h"

#include "params/systemparam.h"

#include <QColor>
#include <QCoreApplication>

namespace {

// delayText example: 0.02 gives empty text, 0.021 gives "0.021", 1.5 gives "1.5" and 12.345 gives
// "12.3".
constexpr double kShownDelayAboveS = 0.02;
constexpr int kDelayDigits = 3;
constexpr char kStoppedColour[] = "#FF0000";
constexpr char kFaultColour[] = "#FF0000";
constexpr char kRunningColour[] = "#00FF00";
// The title bar's words belong to the title widget's translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(CameraWgt_DataWidget_Title)
};

QString stateText(int stepPhase)
{
    switch (stepPhase) {
    case CameraViewState::Delaying:
        return Texts::tr("检测中");
    case CameraViewState::Detected:
        return Texts::tr("检测完");
    case CameraViewState::Shown:
        return Texts::tr("等待中");
    default:
        // Any other phase has no state word, so the line ends with the position name and a space.
        return QString();
    }
}

QString positionName(int detect, int machineType)
{
    if (machineType == MachineTwoColour || machineType == MachineRotaryTable) {
        switch (detect) {
        case 0: return Texts::tr("左成品");
        case 1: return Texts::tr("左模腔");
        case 2: return Texts::tr("右成品");
        case 3: return Texts::tr("右模腔");
        // A position outside the machine's range gets an empty name.
        default: return QString();
        }
    }
    switch (detect) {
    case 0: return Texts::tr("成品");
    case 1: return Texts::tr("模腔");
    default: return QString();
    }
}

}  // namespace

QString delayText(double secondsLeft)
{
    return secondsLeft > kShownDelayAboveS ? QString::number(secondsLeft, 'g', kDelayDigits) : QString();
}

TitleStatus titleStatus(const CameraViewState &state, int cameraIndex, int machineType, const QString &faultText)
{
    TitleStatus status;
    QString stateWord;
    if (!faultText.isEmpty()) {
        status.colour = QString::fromLatin1(kFaultColour);
        stateWord = faultText;
    } else if (state.screenMode == CameraViewState::NgHold && state.heldCameras != 0) {
        // The hold is the NG cameras': a camera that passed holds nothing.
        if ((state.heldCameras & (1u << cameraIndex)) != 0) {
            // Bit cameraIndex of heldCameras marks this camera as held. A zero mask never reaches
            // this branch and falls through to the run states.
            status.colour = QString::fromLatin1(kStoppedColour);
            stateWord = Texts::tr("NG，停机保持");
        } else {
            status.colour = QString::fromLatin1(kRunningColour);
            stateWord = Texts::tr("合格");
        }
    } else if (state.runState == CameraViewState::Learning) {
        status.colour = QColor(Qt::cyan).name();
        stateWord = Texts::tr("取样中");
    } else if (state.runState == CameraViewState::Stopped) {
        status.colour = QString::fromLatin1(kStoppedColour);
        stateWord = Texts::tr("停止中");
    } else {
        status.colour = QString::fromLatin1(kRunningColour);
        stateWord = stateText(state.stepPhase);
    }
    // Cameras are numbered from 1. The position name and the state word go in one arg call, so a %
    // in either is not taken for a placeholder.
    status.text = Texts::tr("%1号相机 %2 %3").arg(cameraIndex + 1).arg(positionName(state.currentDetect, machineType), stateWord);
    const QString delay = delayText(state.runningDelay);
    if (!delay.isEmpty())
        status.text += QLatin1Char(' ') + delay;
    return status;
}
