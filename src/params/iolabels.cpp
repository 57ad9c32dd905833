/*
 * Builds the IO and custom labels, either from the operator's "name.txt" or from fixed text rows
 * chosen by machine type, and holds the process-wide label arrays that publishLoadedParams fills.
 */
#include "params/iolabels.h"

#include "base/texttable.h"

#include <QFile>
#include <QTextStream>

QString IoInputNames[kLabelledInputs];
QString IoOutputNames[kLabelledOutputs];
QString CustomNames[kCustomNames];

namespace {

constexpr int kCustomNameLines = 8;
constexpr int kLabelledSignals = 5;

// Text rows of the labels of inputs 1..5 and outputs 1..5 per machine type.
constexpr int kInputLabelRows[3][kLabelledSignals] = {
    {301, 302, 303, 304, 304},  // standard
    {301, 302, 376, 377, 304},  // two-colour
    {379, 380, 381, 382, 304},  // rotary table
};
constexpr int kOutputLabelRows[3][kLabelledSignals] = {
    {305, 306, 307, 304, 304},
    {305, 378, 307, 304, 304},
    {378, 306, 307, 304, 304},
};

}  // namespace

IoLabels loadIoLabels(int machineType, int language)
{
    IoLabels labels;
    QFile names(QStringLiteral("name.txt"));
    if (names.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&names);
        in.setCodec("UTF-8");
        for (int i = 0; i < kCustomNameLines; ++i)
            labels.custom[i] = in.atEnd() ? QString() : in.readLine();
        return labels;
    }
    // A type outside 0..2 uses the first row set, so type 5 gets the standard labels.
    const int type = (machineType >= 0 && machineType < 3) ? machineType : 0;
    // Only entries 0..4 get a label; entries 5..9 stay empty.
    for (int i = 0; i < kLabelledSignals; ++i) {
        labels.inputs[i] = textRow(kInputLabelRows[type][i], language);
        labels.outputs[i] = textRow(kOutputLabelRows[type][i], language);
    }
    return labels;
}
