#pragma once

#include <QCheckBox>

// The check box of the settings pages: large yellow caption, set and read
// as 1 / 0.
class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    CheckBox(QWidget *parent, const QString &text);

    // Checked for any value but 0 (stateChanged follows a real change).
    void setValue(int value);
    int value() const;
};
