// The operator of an end-to-end test, loaded into the real monitor with
// LD_PRELOAD: it runs the slots the screen's buttons are connected to, as a
// touch on them would, so a test reaches what only the screen offers (the
// menu's exit) without a line of the program changed.
//
// MOULD_TEST_OPERATOR lists the touches, separated by ';', each as
// "<class>::<slot>" (a slot without arguments of a widget of that class):
//     MOULD_TEST_OPERATOR="MoJuWizard::SlotSystemPara;AdvanceParamWidget::SlotExit"
// They begin once the file MOULD_TEST_OPERATOR_GO names exists; a number in
// it lets only that many touches have run, counted from the first, so a
// test gives them one at a time (writing 1, later 2). Each waits
// until a widget of its class exists (a dialog a touch opened, say) and is
// queued into the interface thread's event loop, so a touch that opens a
// modal dialog returns to the loop the dialog runs, where the next one is
// taken. Every touch is logged ("operator probe: ...").
//
// With MOULD_TEST_SHOWN_BOXES set it also tells, on the error stream and not
// in the log, every box the screen shows as it shows it ("operator probe:
// shown Warnbox: <its text>"): a test reads what the operator sees even
// while the log's disk does not take a line.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <limits>

#include <unistd.h>

namespace {

constexpr int kPollMs = 50;
constexpr char kTouchesVariable[] = "MOULD_TEST_OPERATOR";
constexpr char kGoVariable[] = "MOULD_TEST_OPERATOR_GO";
constexpr char kShownBoxesVariable[] = "MOULD_TEST_SHOWN_BOXES";

class OperatorProbe : public QObject
{
public:
    OperatorProbe(QStringList touches, QString goFile, QObject *parent)
        : QObject(parent), touches(std::move(touches)), goFile(std::move(goFile))
    {
        startTimer(kPollMs);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        if (touches.isEmpty() || !QFile::exists(goFile) || touched >= touchesAllowed())
            return;
        const QString className = touches.first().section(QStringLiteral("::"), 0, 0);
        const QByteArray slot = touches.first().section(QStringLiteral("::"), 1).toLatin1();
        for (QWidget *widget : QApplication::allWidgets()) {
            if (!widget->inherits(className.toLatin1().constData()))
                continue;
            qInfo("operator probe: %s", qUtf8Printable(touches.first()));
            if (!QMetaObject::invokeMethod(widget, slot.constData(), Qt::QueuedConnection))
                qWarning("operator probe: %s has no slot %s", qUtf8Printable(className), slot.constData());
            touches.removeFirst();
            ++touched;
            return;
        }
    }

private:
    int touchesAllowed() const
    {
        QFile file(goFile);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        bool number = false;
        const int allowed = file.readAll().trimmed().toInt(&number);
        return number ? allowed : std::numeric_limits<int>::max();
    }

    QStringList touches;
    const QString goFile;
    int touched = 0;
};

class ShownBoxes : public QObject
{
public:
    explicit ShownBoxes(QObject *parent) : QObject(parent) { parent->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && qobject_cast<QDialog *>(watched)) {
            const QString text = watched->property("text").toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QByteArray line = QByteArray("operator probe: shown ") + watched->metaObject()->className() + ": "
                                    + text.toUtf8() + '\n';
            // One write, so that lines of other threads never cut into it.
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
        }
        return false;
    }
};

void startOperatorProbe()
{
    if (!qEnvironmentVariableIsEmpty(kShownBoxesVariable))
        new ShownBoxes(QCoreApplication::instance());

    const QString touches = qEnvironmentVariable(kTouchesVariable);
    const QString goFile = qEnvironmentVariable(kGoVariable);
    if (touches.isEmpty() || goFile.isEmpty())
        return;
    // Polls until the application object goes.
    new OperatorProbe(touches.split(QLatin1Char(';'), Qt::SkipEmptyParts), goFile, QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startOperatorProbe)
