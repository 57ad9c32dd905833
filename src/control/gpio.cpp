/*
 * setupGpio loads the GPIO library from the working folder into one process-wide QLibrary, checks
 * that GPIO_Ver, GPIO_Init, GPIO_Read and GPIO_Write resolve, runs the init function and keeps the
 * write function in GpioWriteFn. Any failure on that path clears GpioAvailable through
 * disableGpio. writeOutput checks availability, channel and level before calling the stored
 * function.
 */
#include "control/gpio.h"

#include <QDir>
#include <QLibrary>

bool GpioAvailable = true;
GpioWriteFunction GpioWriteFn = nullptr;
const char kGpioLibraryName[] = "PMXG_DLL.dll";

namespace {

constexpr int kGpioInitMask = 0xFFFF;
constexpr short kGpioInitFailed = -1;

using GpioInitFunction = short (*)(int mask);

void disableGpio(const QString &message)
{
    if (!message.isEmpty())
        qInfo("%s", qUtf8Printable(message));
    GpioAvailable = false;
}

}  // namespace

void setupGpio()
{
    // Both globals are reset first, so a repeated setupGpio starts over, and every failure below
    // leaves GpioWriteFn null.
    GpioAvailable = true;
    GpioWriteFn = nullptr;
    // One handle for the process and never unloaded (a QLibrary's
    // destructor leaves the library loaded): the lamps are written until
    // the process ends.
    static QLibrary handle;
    handle.setFileName(QDir::current().absoluteFilePath(QString::fromLatin1(kGpioLibraryName)));
    QLibrary *library = &handle;

    if (!library->load()) {
        disableGpio(QStringLiteral("PMXG_DLL.dll 加载失败:") + library->errorString());
        return;
    }
    // GPIO_Ver and GPIO_Read are only checked for presence; neither is ever called.
    if (!library->resolve("GPIO_Ver")) {
        disableGpio(QStringLiteral("GPIO_Ver 函数解析失败"));
        return;
    }
    const auto init = reinterpret_cast<GpioInitFunction>(library->resolve("GPIO_Init"));
    if (!init) {
        disableGpio(QStringLiteral("GPIO_Init 函数解析失败"));
        return;
    }
    // This failure is not logged, because disableGpio skips an empty message.
    if (init(kGpioInitMask) == kGpioInitFailed) {
        disableGpio(QString());
        return;
    }
    qInfo("初始化成功");
    if (!library->resolve("GPIO_Read")) {
        disableGpio(QStringLiteral("GPIO_Read 函数解析失败"));
        return;
    }
    GpioWriteFn = reinterpret_cast<GpioWriteFunction>(library->resolve("GPIO_Write"));
    if (!GpioWriteFn)
        disableGpio(QStringLiteral("GPIO_Write 函数解析失败"));
}

void writeOutput(int channel, int level)
{
    if (!GpioAvailable || !GpioWriteFn)
        return;
    if (channel < 0 || channel >= kLampCount || (level != 0 && level != 1)) {
        qWarning("status lamp %d level %d does not exist; not written", channel, level);
        return;
    }
    // Any result other than 1 counts as a failed write; it is logged and not retried.
    if (GpioWriteFn(channel, level) != 1)
        qInfo("LED 写入失败");
}
