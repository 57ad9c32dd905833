#include "program/instanceguard.h"

#include "base/logmanager.h"
#include "widgets/dialogs/warnbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

namespace InstanceGuard {
namespace {

constexpr char kContext[] = "InstanceGuard";
constexpr char kEnglishTranslation[] = "./Translator/tr_en.qm";

// The Chinese text, then its English from the translation file when there
// is one (read, not installed: the language is not known here).
QString bothLanguages(const char *source)
{
    const QString chinese = QCoreApplication::translate(kContext, source);
    QTranslator english;
    if (!english.load(QString::fromLatin1(kEnglishTranslation)))
        return chinese;
    const QString translated = english.translate(kContext, source);
    return translated.isEmpty() ? chinese : chinese + QLatin1Char('\n') + translated;
}

QString holderText(qint64 holderId)
{
    return holderId > 0 ? QString::number(holderId) : QStringLiteral("unknown");
}

// The box says what happened; the log also names the holder and the lock.
void refuse(const QString &text, const QString &detail)
{
    qCritical("another monitor runs (%s): this copy ends without touching the board, the databases or the counts; "
              "told: %s",
              qUtf8Printable(detail), qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    flushLogFiles();
    Warnbox box;
    box.setText(text);
    box.exec();
}

}  // namespace

QString folderInUseText()
{
    return bothLanguages(QT_TRANSLATE_NOOP("InstanceGuard", "本文件夹已有监视程序在运行，本次启动已取消。"));
}

QString lineInUseText()
{
    return bothLanguages(QT_TRANSLATE_NOOP("InstanceGuard", "IO板串口已被另一个监视程序使用，本次启动已取消。"));
}

bool takeWorkingFolder(InstanceLock *lock, QString *unguarded)
{
    qint64 holder = 0;
    QString error;
    switch (InstanceLock::take(QString::fromLatin1(kFolderLockFile), lock, &holder, &error)) {
    case InstanceLock::Outcome::Taken:
        return true;
    case InstanceLock::Outcome::Failed:
        // A folder where no lock file can be made fails on its databases
        // too, and says so there; the guard is not worth a stop.
        *unguarded = QStringLiteral("working folder lock: %1; a second monitor in this folder would not be noticed")
                         .arg(error);
        return true;
    case InstanceLock::Outcome::HeldElsewhere:
        break;
    }
    // The log folder is the running monitor's: its files stay as they are.
    new LogManager(LogManager::Housekeeping::Leave);
    refuse(folderInUseText(), QStringLiteral("working folder %1 held by process %2")
                                  .arg(QDir::currentPath(), holderText(holder)));
    return false;
}

bool takeSerialLine(const QString &device, InstanceLock *lock)
{
    qint64 holder = 0;
    QString error;
    const QString path = InstanceLock::serialLineLockPath(device);
    switch (InstanceLock::take(path, lock, &holder, &error)) {
    case InstanceLock::Outcome::Taken:
        qInfo("IO board line %s is this monitor's (%s)", qUtf8Printable(device), qUtf8Printable(path));
        return true;
    case InstanceLock::Outcome::Failed:
        qWarning("IO board line lock: %s; a second monitor on %s would not be noticed", qUtf8Printable(error),
                 qUtf8Printable(device));
        return true;
    case InstanceLock::Outcome::HeldElsewhere:
        break;
    }
    refuse(lineInUseText(),
           QStringLiteral("IO board line %1 (%2) held by process %3").arg(device, path, holderText(holder)));
    return false;
}

}  // namespace InstanceGuard
