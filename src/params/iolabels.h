#pragma once

#include <QString>

constexpr int kLabelledInputs = 10;
constexpr int kLabelledOutputs = 10;
constexpr int kCustomNames = 18;

// Labels of the machine inputs and outputs shown by the status bar, and the
// operator's own names from "name.txt".
struct IoLabels {
    QString inputs[kLabelledInputs];
    QString outputs[kLabelledOutputs];
    QString custom[kCustomNames];
};

// The labels start-up loaded (see publishLoadedParams).
extern QString IoInputNames[kLabelledInputs];
extern QString IoOutputNames[kLabelledOutputs];
extern QString CustomNames[kCustomNames];

// Reads "name.txt" when present (the operator's names, and no labels);
// otherwise labels inputs and outputs 1..5 for the machine type in the
// given interface language.
IoLabels loadIoLabels(int machineType, int language);
