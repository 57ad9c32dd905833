#include "widgets/controls/edit.h"

#include "widgets/dialogs/dialogarea.h"
#include "widgets/keypads/keypadplacement.h"
#include "widgets/keypads/numberinput.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/keypads/numcharinput.h"
#include "base/texttable.h"
#include "widgets/widgethost.h"
#include "widgets/widgetresources.h"

#include <QApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Text row of the password placeholder ("请输入密码！").
constexpr int kRowEnterPassword = 125;
constexpr int kBackspaceKeyNum = -1;

}  // namespace

Edit::Edit(int editFlags, QWidget *parent, int borderStyle)
    : QLineEdit(parent), flags(editFlags)
{
    initWidgetResources();
    Q_UNUSED(borderStyle);
    pIntValidator = new QIntValidator(this);
    if (flags & EditFlagIntValidator)
        setValidator(pIntValidator);
    setStyleSheet(QStringLiteral("QLineEdit{background-color: white;color: black;}"));
    connect(this, &QLineEdit::textChanged, this, &Edit::SlotRange);
}

Edit::~Edit()
{
    // The keypads type into the current edit; it must not outlive us.
    if (widgetHost()->currentEdit() == this)
        widgetHost()->setCurrentEdit(nullptr);
}

void Edit::appendKey(const QString &key, bool replace)
{
    const QByteArray latin1 = key.toLatin1();
    if (latin1.isEmpty())
        return;
    const QString character(QChar::fromLatin1(latin1.at(0)));
    setText(replace ? character : text() + character);
    setCursorPosition(text().length());
}

void Edit::eraseKey(bool *emptied)
{
    QString current = text();
    current.chop(1);
    setText(current);
    if (current.isEmpty() && emptied)
        *emptied = true;
    setCursorPosition(current.length());
}

void Edit::toggleSign()
{
    const QString current = text();
    setText(current.startsWith(QLatin1Char('-')) ? current.mid(1) : QLatin1Char('-') + current);
    setCursorPosition(text().length());
}

void Edit::setIntValue(int value)
{
    setText(QString::number(value));
}

int Edit::intValue() const
{
    return text().toInt();
}

void Edit::SlotRange(QString value)
{
    if (minimum == -1 || maximum == -1)
        return;
    if (maximum < minimum)
        std::swap(minimum, maximum);
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (!isNumber)
        return;
    if (number == 0 && zeroAllowed)
        return;
    const QString clamped = QStringLiteral("%1").arg(qBound(minimum, number, maximum));
    if (clamped != value)
        setText(clamped);
}

bool Edit::event(QEvent *event)
{
    // The shared keypads may have been destroyed with a screen; every field
    // brings back what is missing. The event is then handled as usual, so a
    // focus-in that arrives first is not lost.
    ensureKeypads();

    switch (event->type()) {
    case QEvent::FocusIn:
        handleFocusIn();
        break;
    case QEvent::FocusOut:
        handleFocusOut();
        break;
    case QEvent::MouseButtonRelease:
        if (event->spontaneous())
            takeTouchFocus();
        if (widgetHost()->currentEdit())
            openKeypad();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void Edit::takeTouchFocus()
{
    // A screen shown over the main window (the temperature chart) is not
    // activated where no window manager does it, and a touch on its field
    // gives that field no focus: the field would never become current, open
    // no keypad, and its entry would never end in a focus-out. The touch
    // activates the field's window and focuses the field, as a click does
    // in an active window.
    if (hasFocus() || !isEnabled() || !(focusPolicy() & Qt::ClickFocus) || echoMode() == QLineEdit::Password)
        return;
    if (!window()->isActiveWindow())
        QApplication::setActiveWindow(window());
    setFocus(Qt::MouseFocusReason);
}

void Edit::handleFocusIn()
{
    if (echoMode() == QLineEdit::Password) {
        // A password field never keeps the focus, so no hardware keyboard
        // shortcut can reach it; the keypad still types into it as the
        // current edit.
        clear();
        clearFocus();
        setPlaceholderText(textRow(kRowEnterPassword));
    }
    widgetHost()->setCurrentEdit(this);
}

void Edit::handleFocusOut()
{
    widgetHost()->setCurrentEdit(nullptr);
    if (gpNumCharInput)
        gpNumCharInput->hide();
    if (gpNumberInput)
        gpNumberInput->hide();
    if (gpNumKeyPad) {
        qInfo("gpNumKeyPad is closed");
        gpNumKeyPad->close();
        gpNumKeyPad = nullptr;
    }
    ownKeypadMade = 0;
    emit focusOut();
}

QWidget *Edit::keypadHost(QPoint *offset) const
{
    int levelsUp = 0;
    if (flags & EditFlagHostIsGreatGrandparent)
        levelsUp = 2;
    else if (flags & EditFlagHostIsGrandparent)
        levelsUp = 1;

    QWidget *host = parentWidget();
    for (int level = 0; level < levelsUp && host && host->parentWidget(); ++level) {
        *offset += host->pos();
        host = host->parentWidget();
    }
    // A field without a parent is its own window and hosts its keypad.
    return host ? host : const_cast<Edit *>(this);
}

void Edit::openKeypad()
{
    QWidget *pad = nullptr;
    if (flags & EditFlagCharKeyboard) {
        pad = gpNumCharInput;
    } else {
        if (gpNumKeyPad && ownKeypadMade == 0) {
            gpNumKeyPad->close();
            gpNumKeyPad = nullptr;
        }
        // The pad is gone when its host was destroyed; make another.
        if (ownKeypadMade == 0 || !keypad) {
            // One pad per field, reset as new, instead of a new pad on every
            // touch: the old ones would pile up hidden in the host.
            if (keypad)
                keypad->firstKey = true;
            else
                keypad = new NumberKeyPad(this);
            gpNumKeyPad = keypad;
            ownKeypadMade = 1;
        }
        pad = keypad;
        keypad->showSignKey(negativeAllowed);
        if (gpNumberInput)
            gpNumberInput->eraseAll();
    }
    if (!pad)
        return;

    QPoint offset;
    QWidget *host = keypadHost(&offset);
    const QRect field(geometry().topLeft() + offset, size());
    if (pad->parentWidget() != host)
        pad->setParent(host);
    pad->move(keypadPosition(field, pad->size(), host->size(), DialogAreaHeight));
    pad->show();
    pad->raise();
}

void Edit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;

    if (key == Qt::Key_Period) {
        emit sig_Dot();
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (gpNumCharInput && gpNumCharInput->isVisible()) {
            gpNumCharInput->HideUpdate();
        } else if (!(gpNumberInput && gpNumberInput->isVisible())) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(this, &release);
        }
        // Taken here: passed on, it reached the dialog around the field,
        // whose default button closed and applied the whole dialog.
        event->accept();
        return;
    }
    if (!loginMode && (digit || key == Qt::Key_Backspace)) {
        emit sig_keyPress(digit ? key - Qt::Key_0 : kBackspaceKeyNum);
        QWidget::keyPressEvent(event);
        return;
    }
    if (loginMode && digit) {
        setText(text() + QChar(QLatin1Char(char('0' + (key - Qt::Key_0)))));
        if (gpNumKeyPad)
            gpNumKeyPad->firstKey = false;
        QWidget::keyPressEvent(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
