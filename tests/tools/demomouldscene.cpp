/*
 * Drives the demo mould's emulated cameras. prepare runs the setup tool with --demo on the root
 * folder, then fills each camera's frames folder with its empty-mould picture. cameraEnvironment
 * tells the monitor where those folders are. show changes the picture a camera plays by copying it
 * aside and renaming the copy over scene.bmp.
 */
#include "demomouldscene.h"

#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int kSetupTimeoutMs = 60000;
constexpr char kEmptyMould[] = "template0.bmp";
constexpr char kPartLeft[] = "template1.bmp";
constexpr char kScene[] = "scene.bmp";
// The copy is written under this name in the same frames folder, so the rename stays within one
// file system.
constexpr char kNextScene[] = ".next.bmp";

// The pictures the setup tool leaves for camera n (from 1): cammer15, cammer25, ...
QString demoPicture(int camera, const char *name)
{
    // For camera 2 the folder is 2 * 10 + 5 = 25, which gives cammer25/template1.bmp for the
    // part-left picture.
    constexpr int kFolderStep = 10;
    constexpr int kFolderBase = 5;
    return QStringLiteral("cammer%1/%2").arg(camera * kFolderStep + kFolderBase).arg(QLatin1String(name));
}

}  // namespace

DemoMouldScene::DemoMouldScene(const QString &root)
    : root(root)
{
}

bool DemoMouldScene::prepare(QString *error)
{
    QProcess setup;
    // With merged channels, the error text carries both the standard output and the standard error
    // of the tool.
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor-setup")), {QStringLiteral("--demo"), root});
    // A timeout, a crash and a non-zero exit code all count as failure.
    if (!setup.waitForFinished(kSetupTimeoutMs) || setup.exitStatus() != QProcess::NormalExit
        || setup.exitCode() != 0) {
        *error = QStringLiteral("mould-monitor-setup --demo failed: ") + QString::fromLocal8Bit(setup.readAll());
        return false;
    }
    if (!prepareFrames()) {
        *error = QStringLiteral("cannot fill the cameras' frames folders");
        return false;
    }
    return true;
}

bool DemoMouldScene::prepareFrames()
{
    // Stops at the first camera whose folder cannot be made or whose picture cannot be placed;
    // earlier cameras keep what they were given.
    for (int camera = 1; camera <= kCameras; ++camera) {
        if (!QDir().mkpath(framesFolder(camera)) || !showEmptyMould(camera))
            return false;
    }
    return true;
}

QProcessEnvironment DemoMouldScene::cameraEnvironment() const
{
    // Starts from an empty environment that holds only the camera variables, for the caller to
    // merge into its own.
    QProcessEnvironment env;
    QStringList cameras;
    for (int camera = 1; camera <= kCameras; ++camera) {
        // Camera numbers are padded to two digits, so camera 1 becomes mind:EMU-MIND-01:mono.
        cameras << QStringLiteral("mind:EMU-MIND-%1:mono").arg(camera, 2, 10, QLatin1Char('0'));
        // Each camera n gets its own MOULD_CAMERA_FRAMES_n variable, which points at frames/camn
        // under the root.
        env.insert(QStringLiteral("MOULD_CAMERA_FRAMES_%1").arg(camera), framesFolder(camera));
    }
    env.insert(QStringLiteral("MOULD_EMULATED_CAMERAS"), cameras.join(QLatin1Char(',')));
    env.insert(QStringLiteral("MOULD_CAMERA_SCAN"), QStringLiteral("off"));
    return env;
}

bool DemoMouldScene::showPartLeft(int camera) const
{
    return show(camera, demoPicture(camera, kPartLeft));
}

bool DemoMouldScene::showEmptyMould(int camera) const
{
    return show(camera, demoPicture(camera, kEmptyMould));
}

bool DemoMouldScene::show(int camera, const QString &picture) const
{
    const QDir frames(framesFolder(camera));
    const QString next = frames.filePath(QLatin1String(kNextScene));
    // A leftover copy from an earlier attempt is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(next);
    if (!QFile::copy(QDir(root).filePath(picture), next))
        return false;
    // rename(2) replaces the old picture in one step.
    return std::rename(QFile::encodeName(next).constData(),
                       QFile::encodeName(frames.filePath(QLatin1String(kScene))).constData())
           == 0;
}

QString DemoMouldScene::framesFolder(int camera) const
{
    return QDir(root).filePath(QStringLiteral("frames/cam%1").arg(camera));
}
