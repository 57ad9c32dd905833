#pragma once

#include <QString>

class QTabWidget;
class QWidget;

// The dark look of the main menu, the bottom bar and the settings screens.
QString darkStyleSheet();

// The widget's style sheet becomes the dark sheet followed by extra; an
// earlier sheet of the widget is replaced, not merged.
void applyDarkStyle(QWidget *widget, const QString &extra = QString());

// The tabbed settings dialog draws its own tab and title images, so the
// frame, its tabs, title bar, labels and confirm button go transparent.
void applyTabStyle(QWidget *frame, QTabWidget *tabs);
QString tabWidgetStyleSheet();
QString tabFrameStyleSheet();

// A coloured piece of rich text for status labels. The text is inserted as
// given (one substitution pass, so a "%1" in it stays).
QString colorText(const QString &color, const QString &text);
