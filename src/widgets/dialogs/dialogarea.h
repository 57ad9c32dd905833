#pragma once

// The screen area the boxes centre on and the keypads stay inside; the main
// window sets it when it is built.
constexpr int kDefaultDialogAreaWidth = 1753;
constexpr int kDefaultDialogAreaHeight = 1017;

extern int DialogAreaWidth;
extern int DialogAreaHeight;
