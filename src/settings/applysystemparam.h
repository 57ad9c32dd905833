#pragma once

struct SystemParam;
class QWidget;
class SettingsHost;

// The one step that makes the edit copy (gpSystemParamEdit) the active
// settings (gpSystemParam): it checks the edit copy, asks the operator,
// logs what changed, derives the fields no page edits, copies and stores
// the record, and brings cameras, layout and trained models up to date.
// The cycle takes the settings in its own thread, or refuses them during an
// NG hold (the operator is told why, and nothing is applied, logged or
// stored). When the operator declines, or the edit copy or the cycle
// refuses, the cameras get the active values back for whatever was pushed
// to them while editing.
// `parent` is the parent of the boxes it opens. Interface thread only.
void ApplySystemParam(QWidget *parent);

// Derives, in `record`, the fields that follow from the machine type chosen
// on the settings pages: the machine type itself, the enabled detection
// positions, the trigger inputs and (standard machine) the idle levels of
// outputs 6 to 8. A mould side outside 0..3 becomes 0, as loading makes it.
// Returns the station a two-station machine now starts at, or
// kStationUnchanged.
int deriveAppliedFields(SystemParam *record);

// Pushes to every camera in use the active value of each camera setting in
// which `edited` differs from `active`: what the camera page pushed live is
// undone.
void restoreCameraSettings(const SystemParam &active, const SystemParam &edited, SettingsHost &host);
