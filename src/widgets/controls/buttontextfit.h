#pragma once

#include <QList>

class QPushButton;

// Fits the texts of a row of push buttons into their text areas: all of
// them take the largest face, at most their style's own and at least
// `smallestPx`, at which every text fits, so neighbours keep one face; a
// text too wide even then is elided, its whole text in the tool tip. The
// buttons must be polished (shown, or their style sheets set). Call again
// after a text changes.
void fitButtonTexts(const QList<QPushButton *> &row, int smallestPx);
