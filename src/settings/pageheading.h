#pragma once

#include <QString>

class QLabel;
class QWidget;

// The blue "· title" heading above a group of controls on a settings page.
QLabel *makePageHeading(const QString &title, QWidget *parent);

// The font of the settings pages' combo boxes and their labels.
constexpr int kPageComboFontPt = 17;
constexpr int kPageComboWidthPx = 150;
constexpr int kPageRowHeightPx = 50;
