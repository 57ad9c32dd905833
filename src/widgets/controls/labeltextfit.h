#pragma once

class QLabel;

// Keeps a one-line label's text (plain or rich) inside the label: when the
// text is wider than the label, the label takes the largest face, at most
// its style's own and at least `smallestPx`, at which the text fits, and
// its own face again when it fits. Call after each change of the text; a
// resize of the label fits it again by itself.
void fitLabelText(QLabel *label, int smallestPx);
