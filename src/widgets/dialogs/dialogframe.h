#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The frame of the large settings dialogs: a 60-px title bar ("titleBar")
// with the title ("labtitle") and a confirm button ("okBtn"), above the
// content widget ("contentWgt") that a subclass fills. Confirming runs the
// virtual acceptDialog, which subclasses override to save and apply.
class CComp_DialogFrame : public QDialog
{
    Q_OBJECT
public:
    explicit CComp_DialogFrame(const QString &title, QWidget *parent = nullptr);

public slots:
    virtual void acceptDialog();

protected:
    // The dialog's own background stays clear; only its styled children
    // are seen.
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter never confirm: only the confirm button applies the
    // settings, so a key meant for a field cannot apply them unasked.
    void keyPressEvent(QKeyEvent *event) override;

    QWidget *pWgtTitleBar = nullptr;
    QLabel *pLabTitle = nullptr;
    QWidget *pWgtContent = nullptr;
    QHBoxLayout *pTitleLayout = nullptr;
    QPushButton *pBtnOk = nullptr;
};

// An empty form some settings pages derive from; initForm does nothing.
class C_Type_COM : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

public slots:
    void initForm() {}
};
