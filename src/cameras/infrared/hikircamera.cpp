/*
 * Drives a network infrared camera through two vendor libraries: the network library logs in,
 * configures the device and delivers the encoded live stream, and the play library decodes it into
 * YV12 pictures. The stream callback feeds the decoder, the display callback copies each matching
 * picture into a locked buffer, and the camera's thread later converts the newest one into the
 * frame. Because the libraries' callbacks run on their own threads, two process-wide maps route
 * them back to a camera, one by play port and one by login id. openCamera must succeed before
 * startGrab, and closeCamera undoes both in reverse order.
 */
#include "cameras/infrared/hikircamera.h"

#include "cameras/cameradrivers.h"
#include "cameras/candidateaddress.h"
#include "cameras/infrared/hkhotcamerathread.h"
#include "irnetsdk.h"
#include "irplayer.h"
#include "machineenv.h"
#include "cameras/measurequery.h"
#include "params/systemparam.h"
#include "cameras/infrared/yv12convert.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Every login, both in discovery and in openCamera, uses this user with the default password
// below.
const char *const kUser = "admin";
// The devices' factory password; installations keep it.
const char *const kDefaultPassword = "wxkq5081";
const char *const kLibraryLogFolder = "./sdkLog1";
const QString kThermalName = QStringLiteral("IRCamera");
const QString kVisibleName = QStringLiteral("RGBCamera");
// Passed to NET_DVR_SetConnectTime in openCamera: wait per connection attempt and number of
// attempts.
constexpr uint32_t kConnectWaitMs = 3000;
constexpr uint32_t kConnectTries = 3;
// Interval handed to NET_DVR_SetReconnect, so the library itself reconnects a lost preview and
// reports it through linkCallback.
constexpr uint32_t kReconnectMs = 10000;
// Stream pool size given to PlayM4_OpenStream when a play port is opened.
constexpr uint32_t kPlayerPoolBytes = 46086480;
// Sleep after a block is refused because the decoder's buffer is full; the block itself is not
// resent.
constexpr int kInputRetryMs = 2;
constexpr int kTwoChannels = 2;
// Offset, in the thermometry basic record, of the temperature range byte, which is clamped to
// 0..kMaxRange before it is written.
constexpr int kRangeByte = 7;
constexpr int kMaxRange = 2;
// readFrameSize takes the wide resolution field only when it is at least this value; smaller
// values fall back to the one-byte field.
constexpr uint32_t kByteFieldLimit = 255;

// Link events of the network library.
constexpr uint32_t kExchangeException = 0x8000;
constexpr uint32_t kPreviewReconnecting = 0x8005;
constexpr uint32_t kPreviewReconnected = 0x8015;
constexpr uint32_t kExchangeResumed = 0x8017;
constexpr uint32_t kRelogin = 0x8040;
constexpr uint32_t kReloginDone = 0x8041;

// Play port -> camera, for the decoded-picture callback. Never held
// together with a camera's own locks. (std::mutex here and below, so that
// ThreadSanitizer follows the locks; it cannot see a QMutex's.)
std::mutex playPortLock;
// Filled by openPlayer, emptied by forgetPlayPort and by enumerate; read by displayCallback, whose
// user pointer is null, so this map is its only way to the camera.
QMap<int32_t, HikIRCamera *> PlayPortCameraMap;

// Login id -> camera: the library has one link callback for the whole
// process, so each event is routed by the login it names.
std::mutex loginLock;
// Filled by openCamera once the login exists and emptied by closeCamera before logout, so an event
// for a closed login finds no camera.
QMap<int32_t, HikIRCamera *> loginCameras;

using IrRecord::put;

// A zeroed record whose first 32-bit word states its own size, as the library's configuration
// records require; readWriteRecord checks that word before writing back.
std::vector<uint8_t> sizedRecord(uint32_t bytes)
{
    std::vector<uint8_t> record(bytes, 0);
    put<uint32_t>(record.data(), 0, bytes);
    return record;
}

// The short condition: just the channel number as one 32-bit word.
std::vector<uint8_t> channelCondition(int channel)
{
    std::vector<uint8_t> condition(sizeof(uint32_t), 0);
    put<uint32_t>(condition.data(), 0, uint32_t(channel));
    return condition;
}

// The long condition record, sized and carrying the channel; all other fields stay zero, which
// startRealtimeThermometry relies on to select every rule.
std::vector<uint8_t> longCondition(int channel)
{
    std::vector<uint8_t> condition = sizedRecord(IrRecord::kConditionBytes);
    put<uint32_t>(condition.data(), IrRecord::kConditionChannel, uint32_t(channel));
    return condition;
}

// Synchronous login to the fixed login port; strncpy leaves room for the terminator, which the
// default-initialised info is relied on to supply. Returns a negative id on failure.
int32_t login(const QByteArray &address, IrDeviceInfo *device)
{
    IrLoginInfo info;
    std::strncpy(info.address, address.constData(), sizeof info.address - 1);
    info.port = IrRecord::kLoginPort;
    std::strncpy(info.user, kUser, sizeof info.user - 1);
    std::strncpy(info.password, kDefaultPassword, sizeof info.password - 1);
    info.asynchronous = false;
    return NET_DVR_Login_V40(&info, device);
}

// Reads the device configuration and returns its channel count byte; an unreadable configuration
// is treated as one channel, so the visible camera is neither listed nor selected.
int channelCount(int32_t userId)
{
    std::vector<uint8_t> config = sizedRecord(IrRecord::kDeviceConfigBytes);
    uint32_t returned = 0;
    if (!NET_DVR_GetDVRConfig(userId, IrRecord::kGetDeviceConfig, 1, config.data(), uint32_t(config.size()),
                              &returned)) {
        qWarning("infrared camera: device configuration unreadable, error code: %u", NET_DVR_GetLastError());
        return 1;
    }
    return config[IrRecord::kDeviceChannelCount];
}

// Logs one realtime report. The packed absolute time is unpacked from its bit fields: top 6 bits
// are years past 2000, then 4 bits month, 5 day, 5 hour, 6 minute and 6 second.
void logUpload(const IrThermometryUpload &r)
{
    const uint32_t t = r.absTime;
    qDebug("实时测温结果:byRuleID[%d]wPresetNo[%d]byRuleCalibType[%d]byThermometryUnit[%d]byDataType[%d]"
           "dwAbsTime[%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d]\n",
           r.ruleId, r.presetNo, r.ruleCalibType, r.thermometryUnit, r.dataType, int((t >> 26) & 0x3F) + 2000,
           int((t >> 22) & 0xF), int((t >> 17) & 0x1F), int((t >> 12) & 0x1F), int((t >> 6) & 0x3F),
           int(t & 0x3F));
    // Calibration type 0 carries a point temperature, types 1 and 2 carry region statistics; other
    // types log only the header line.
    if (r.ruleCalibType == 0)
        qDebug("点测温信息:fTemperature[%f]\n", double(r.pointTemperature));
    else if (r.ruleCalibType == 1 || r.ruleCalibType == 2)
        qDebug("框/线测温信息:fMaxTemperature[%f]fMinTemperature[%f]fAverageTemperature[%f]fTemperatureDiff[%f]\n",
               double(r.maxTemperature), double(r.minTemperature), double(r.averageTemperature),
               double(r.temperatureDiff));
}

}  // namespace

// The address comes from the info's extra text, which enumerate fills with the device address, and
// the name decides later which channel openCamera selects.
HikIRCamera::HikIRCamera(const CameraInfo &info)
    : CameraDriverBase(info), address(info.extraText()), channelName(info.name)
{
    setLinkUp(false);
}

// Stopping the grab first stops the live stream and releases the play port before closeCamera logs
// out.
HikIRCamera::~HikIRCamera()
{
    stopGrab();
    closeCamera();
}

QString HikIRCamera::iid() const
{
    return kHikIrCameraIid;
}

// Unknown codes return an empty QSize, which readFrameSize treats as "keep the default frame
// size".
QSize HikIRCamera::resolutionOfCode(uint32_t code)
{
    static const QMap<uint32_t, QSize> table = {
        {1, QSize(352, 288)},    {3, QSize(704, 576)},    {12, QSize(384, 288)},  {16, QSize(640, 480)},
        {17, QSize(1600, 1200)}, {18, QSize(800, 600)},   {19, QSize(1280, 720)}, {20, QSize(1280, 960)},
        {76, QSize(640, 512)},   {98, QSize(2688, 1520)},
    };
    return table.value(code);
}

// Probes one device per local adapter and lists a thermal camera for each login that succeeds,
// plus a visible camera when the device reports two channels. Each probe login is logged out
// again; the cameras log in afresh in openCamera.
QList<CameraInfo> HikIRCamera::enumerate()
{
    {
        const std::lock_guard<std::mutex> locker(playPortLock);
        // Old play ports belong to cameras from an earlier enumeration; clearing stops the display
        // callback from reaching them.
        PlayPortCameraMap.clear();
    }
    QList<CameraInfo> found;
    NET_DVR_Init();
    char adapters[IrRecord::kMaxAdapters][IrRecord::kAdapterTextBytes] = {};
    uint32_t adapterCount = 0;
    bool bind = false;
    const QString pattern = MachineEnv::infraredAddressPattern();
    if (!NET_DVR_GetLocalIP(adapters, &adapterCount, &bind)) {
        qWarning("infrared cameras: local addresses unreadable, error code: %u", NET_DVR_GetLastError());
    } else if (pattern.isEmpty()) {
        qInfo("infrared cameras: no address pattern installed (MOULD_INFRARED_ADDRESSES); none probed");
    } else {
        // The count reported by the library is capped at the array's capacity so the adapter text
        // is never read past its rows.
        for (uint32_t i = 0; i < adapterCount && i < uint32_t(IrRecord::kMaxAdapters); ++i) {
            NET_DVR_SetValidIP(i, false);
            // The adapter text is cut at its terminator and split into its four numbers; for an
            // adapter whose third number is 5, candidateAddress builds the device address from the
            // pattern and 5. Malformed adapters and empty candidates are skipped.
            const QList<QByteArray> parts =
                QByteArray(adapters[i], int(qstrnlen(adapters[i], IrRecord::kAdapterTextBytes))).split('.');
            bool ok = parts.size() == 4;
            const int third = ok ? parts.at(2).toInt(&ok) : 0;
            const QByteArray device = ok ? candidateAddress(pattern, third).toLatin1() : QByteArray();
            if (device.isEmpty())
                continue;
            IrDeviceInfo deviceInfo;
            const int32_t userId = login(device, &deviceInfo);
            if (userId < 0) {
                qWarning("Login DVR failed ..., error code: %u (%s)", NET_DVR_GetLastError(), device.constData());
                continue;
            }
            CameraInfo info;
            info.iid = kHikIrCameraIid;
            info.name = kThermalName;
            info.setSerial(QByteArray(deviceInfo.serialNumber,
                                      int(qstrnlen(deviceInfo.serialNumber, sizeof deviceInfo.serialNumber))));
            info.setExtra(device);
            // number is the position in the list, so a two-channel device takes two consecutive
            // numbers and shares serial and address.
            info.number = found.size();
            found.append(info);
            if (channelCount(userId) == kTwoChannels) {
                info.name = kVisibleName;
                info.number = found.size();
                found.append(info);
            }
            NET_DVR_Logout(userId);
        }
    }
    // The library stays initialised when any camera was found, since those cameras use it without
    // calling NET_DVR_Init themselves.
    if (found.isEmpty())
        NET_DVR_Cleanup();
    NET_DVR_SetLogToFile(0, kLibraryLogFolder, false);
    NET_DVR_SetLogPrint(false);
    return found;
}

CameraInterface *HikIRCamera::create(const CameraInfo &info)
{
    return new HikIRCamera(info);
}

// Reads a configuration record, lets change edit it in place, and writes it back; nothing is
// written when the read fails, so an unread, zeroed record never reaches the device.
bool HikIRCamera::readWriteRecord(uint32_t getCommand, uint32_t setCommand, uint32_t bytes,
                                  const std::function<void(uint8_t *)> &change)
{
    std::vector<uint8_t> record = sizedRecord(bytes);
    uint32_t returned = 0;
    if (!NET_DVR_GetDVRConfig(loginId, getCommand, channel, record.data(), bytes, &returned)) {
        qWarning("infrared camera %s: configuration %u unreadable, error code: %u; left as it is",
                 address.constData(), getCommand, NET_DVR_GetLastError());
        return false;
    }
    change(record.data());
    // The record states its own size; never let the library read past ours.
    const uint32_t stated = IrRecord::get<uint32_t>(record.data(), 0);
    // When the device states a different size, the smaller one is written: a record of 100 bytes
    // stating 120 writes 100, stating 80 writes 80.
    if (stated != bytes)
        qWarning("infrared camera %s: configuration %u states %u bytes, %u written", address.constData(),
                 getCommand, stated, std::min(stated, bytes));
    if (!NET_DVR_SetDVRConfig(loginId, setCommand, channel, record.data(), std::min(stated, bytes))) {
        qWarning("infrared camera %s: configuration %u not written, error code: %u", address.constData(),
                 setCommand, NET_DVR_GetLastError());
        return false;
    }
    return true;
}

// Returns 1 on success and 0 on failure; the record's and condition's own sizes are passed, so
// both must be sized before the call. statusBuffer must already be allocated, which openCamera
// does.
int32_t HikIRCamera::stdGet(uint32_t command, const std::vector<uint8_t> &condition, std::vector<uint8_t> *record)
{
    IrStdConfig config;
    config.condition = condition.data();
    config.conditionSize = uint32_t(condition.size());
    config.output = record->data();
    config.outputSize = uint32_t(record->size());
    config.status = statusBuffer.data();
    config.statusSize = uint32_t(statusBuffer.size());
    return NET_DVR_GetSTDConfig(loginId, command, &config) ? 1 : 0;
}

int32_t HikIRCamera::stdSet(uint32_t command, const std::vector<uint8_t> &condition, std::vector<uint8_t> *record)
{
    IrStdConfig config;
    config.condition = condition.data();
    config.conditionSize = uint32_t(condition.size());
    config.input = record->data();
    config.inputSize = uint32_t(record->size());
    config.status = statusBuffer.data();
    config.statusSize = uint32_t(statusBuffer.size());
    return NET_DVR_SetSTDConfig(loginId, command, &config) ? 1 : 0;
}

// Asks the device for the channel's stream settings and sets the frame size from its resolution
// code; on any failure the default frame size stays.
void HikIRCamera::readFrameSize()
{
    std::vector<uint8_t> compression = sizedRecord(IrRecord::kCompressionBytes);
    const std::vector<uint8_t> condition = channelCondition(channel);
    uint32_t status = 0;
    if (!NET_DVR_GetDeviceConfig(loginId, IrRecord::kGetCompression, 1, condition.data(),
                                 uint32_t(condition.size()), &status, compression.data(),
                                 uint32_t(compression.size()))) {
        qWarning("infrared camera %s: stream settings unreadable, error code: %u; frame size stays %dx%d",
                 address.constData(), NET_DVR_GetLastError(), kDefaultWidth, kDefaultHeight);
        return;
    }
    const uint32_t wide = IrRecord::get<uint32_t>(compression.data(), IrRecord::kCompressionResolutionEx);
    // For example, a wide field of 0 falls back to the byte field; a byte code of 76 gives 640 x
    // 512, while an unlisted code leaves the size as it was.
    const uint32_t code = wide >= kByteFieldLimit ? wide : compression[IrRecord::kCompressionResolution];
    const QSize size = resolutionOfCode(code);
    if (size.isValid())
        setFrameDimensions(size.width(), size.height());
    int width = 0, height = 0;
    frameSize(&width, &height);
    qDebug("infrared camera %s: resolution code %u, %d x %d", address.constData(), code, width, height);
}

// Subscribes to realtime temperature reports for the channel; reports arrive in
// thermometryCallback with this camera as user pointer, and the handle is stopped in closeCamera.
void HikIRCamera::startRealtimeThermometry()
{
    const std::vector<uint8_t> condition = longCondition(channel);  // rule 0: every rule
    remoteHandle = NET_DVR_StartRemoteConfig(loginId, IrRecord::kRealtimeThermometry, condition.data(),
                                             uint32_t(condition.size()), &HikIRCamera::thermometryCallback, this);
    if (remoteHandle < 0)
        qWarning("NET_DVR_GET_REALTIME_THERMOMETRY failed, error code: %u\n", NET_DVR_GetLastError());
    else
        qInfo("NET_DVR_GET_REALTIME_THERMOMETRY is successful!");
}

// Logs in, picks the channel, configures the device, sizes the buffers to the frame and creates
// the conversion thread; the stream itself starts only with startGrab.
bool HikIRCamera::openCamera()
{
    // Reopening an open camera first releases its stream, play port, subscription, login and
    // thread.
    if (loginId >= 0) {
        stopGrab();
        closeCamera();
    }
    NET_DVR_SetConnectTime(kConnectWaitMs, kConnectTries);
    NET_DVR_SetReconnect(kReconnectMs, true);
    IrDeviceInfo device;
    loginId = login(address, &device);
    if (loginId < 0) {
        qWarning() << QStringLiteral("Login DVR failed ... LastError[%1]").arg(NET_DVR_GetLastError()) << address;
        return false;
    }
    // On a single-channel device channel and channelKind keep their initial values; on a
    // two-channel device the camera's name decides between the visible and thermal channel.
    if (channelCount(loginId) == kTwoChannels)
        channel = channelKind = channelName == kVisibleName ? kVisibleChannel : kThermalChannel;

    // Only the one image-parameter byte is cleared; the rest of the record is written back as
    // read.
    readWriteRecord(IrRecord::kGetImageParams, IrRecord::kSetImageParams, IrRecord::kImageParamsBytes,
                    [](uint8_t *record) { record[IrRecord::kImageParamsByte28] = 0; });

    startRealtimeThermometry();
    {
        const std::lock_guard<std::mutex> locker(loginLock);
        loginCameras.insert(loginId, this);
    }
    // The link callback is process-wide, so registering it again for each camera replaces it with
    // the same function; routing by login id happens in linkCallback.
    NET_DVR_SetExceptionCallBack_V30(0, nullptr, &HikIRCamera::linkCallback, nullptr);

    // Buffers must be sized after the frame size is read, because storePicture and
    // convertPendingPicture drop pictures whose size disagrees with these buffers.
    readFrameSize();
    int width = 0, height = 0;
    frameSize(&width, &height);
    allocateFrameBuffer();
    {
        std::lock_guard<std::mutex> guard(pictureLock);
        picture.assign(yv12Bytes(width, height), 0);
        picturePending = false;
    }
    pictureWork.assign(yv12Bytes(width, height), 0);
    statusBuffer.assign(IrRecord::kStatusBufferBytes, 0);
    // Reset so that a wrong picture after each open is logged once again.
    wrongPictureLogged = false;

    // thread is null or already stopped here, because closeCamera runs before on a reopen and
    // clears it.
    delete thread;
    thread = new HKHotCameraThread(this);

    // Thermometry is configured only on the thermal channel; the visible channel skips it.
    if (channelKind == kThermalChannel)
        configureThermometry();
    setLinkUp(true);
    return true;
}

// Order matters: the live stream stops before its play port is released, and the login leaves the
// routing map before logout, so no callback reaches a camera whose handles are gone. Safe to call
// when nothing is open.
void HikIRCamera::closeCamera()
{
    if (realHandle >= 0)
        NET_DVR_StopRealPlay(realHandle);
    realHandle = -1;
    forgetPlayPort();
    if (remoteHandle >= 0)
        NET_DVR_StopRemoteConfig(remoteHandle);
    remoteHandle = -1;
    if (loginId >= 0) {
        {
            const std::lock_guard<std::mutex> locker(loginLock);
            loginCameras.remove(loginId);
        }
        NET_DVR_Logout(loginId);
    }
    // -2 marks "not logged in"; every check in this file only tests for a negative id.
    loginId = -2;
    if (thread) {
        thread->stop();
        delete thread;
        thread = nullptr;
    }
    setLinkUp(false);
}

// Starting twice is harmless, and starting needs a login and the thread that openCamera created.
bool HikIRCamera::startGrab()
{
    if (realHandle >= 0)
        return true;
    if (loginId < 0 || !thread)
        return false;
    IrPreviewInfo preview;
    preview.channel = channel;
    // Main stream over the default link, with no window, since pictures are taken from the display
    // callback instead.
    preview.streamType = 0;
    preview.linkMode = 0;
    preview.window = nullptr;
    preview.blocked = false;
    realHandle = NET_DVR_RealPlay_V40(loginId, &preview, &HikIRCamera::realDataCallback, this);
    if (realHandle < 0) {
        qWarning("infrared camera %s: live view not started, error code: %u", address.constData(),
                 NET_DVR_GetLastError());
        return false;
    }
    thread->setRunning(true);
    thread->start();
    return true;
}

// The thread is only told to stop working; it is stopped and deleted in closeCamera.
void HikIRCamera::stopGrab()
{
    if (realHandle < 0)
        return;
    NET_DVR_StopRealPlay(realHandle);
    realHandle = -1;
    forgetPlayPort();
    if (thread)
        thread->setRunning(false);
}

// exchange hands the port to one caller only, so the stream thread and a closing camera never
// release the same port twice.
void HikIRCamera::forgetPlayPort()
{
    const int32_t port = playPort.exchange(-1);
    if (port < 0)
        return;
    PlayM4_Stop(port);
    PlayM4_CloseStream(port);
    PlayM4_FreePort(port);
    // The map entry goes last; until then displayCallback may still deliver a picture, which
    // storePicture accepts or drops under its own checks.
    const std::lock_guard<std::mutex> locker(playPortLock);
    PlayPortCameraMap.remove(port);
}

bool HikIRCamera::isDecodingThreadRunning() const
{
    return thread && thread->isRunning();
}

// Only a start triggers a one-push focus; the returned object is always empty.
QJsonObject HikIRCamera::autoAdjust(bool start)
{
    if (start && loginId >= 0 && !NET_DVR_FocusOnePush(loginId, channel))
        qWarning("infrared camera %s: focus failed, error code: %u", address.constData(), NET_DVR_GetLastError());
    return QJsonObject();
}

// Runs on the network library's stream thread: the stream header opens the play port once, and
// later data blocks are fed to it.
void HikIRCamera::realDataCallback(int32_t realHandle, uint32_t dataType, uint8_t *buffer, uint32_t size,
                                   void *user)
{
    auto *camera = static_cast<HikIRCamera *>(user);
    if (!camera)
        return;
    if (dataType == IrRecord::kStreamHeader) {
        if (camera->playPort < 0 && size > 0)
            camera->openPlayer(buffer, size);
    } else if (dataType == IrRecord::kStreamData && size > 0) {
        const int32_t port = camera->playPort;
        // A block refused for a full buffer is dropped after a short pause; other refusals are
        // ignored.
        if (port >= 0 && !PlayM4_InputData(port, buffer, size)
            && PlayM4_GetLastError(port) == kIrPlayerBufferFull)
            QThread::msleep(kInputRetryMs);  // the block is dropped; the decoder catches up
    }
}

// Opens a play port in realtime mode with the stream header and a display callback; on success the
// port is published for the stream callback and the display route.
void HikIRCamera::openPlayer(const uint8_t *header, uint32_t size)
{
    int32_t port = -1;
    if (!PlayM4_GetPort(&port)) {
        qWarning("infrared camera %s: no play port", address.constData());
        return;
    }
    const bool ready = PlayM4_SetStreamOpenMode(port, kIrStreamRealTime)
                       && PlayM4_OpenStream(port, header, size, kPlayerPoolBytes)
                       && PlayM4_SetDisplayCallBackEx(port, &HikIRCamera::displayCallback, nullptr)
                       && PlayM4_SetDisplayBuf(port, 1);
    if (ready && PlayM4_Play(port, nullptr)) {
        {
            const std::lock_guard<std::mutex> locker(playPortLock);
            // Registered before playPort is set, so a decoded picture always finds its camera.
            PlayPortCameraMap.insert(port, this);
        }
        playPort = port;
        return;
    }
    qWarning("infrared camera %s: play library refused the stream, error code: %u", address.constData(),
             PlayM4_GetLastError(port));
    // Free the port so that the next stream header tries again.
    PlayM4_CloseStream(port);
    PlayM4_FreePort(port);
}

// Runs on the play library's thread; the lock is held only for the lookup, never while copying the
// picture.
void HikIRCamera::displayCallback(const IrDisplayInfo *info)
{
    if (!info)
        return;
    HikIRCamera *camera = nullptr;
    {
        const std::lock_guard<std::mutex> locker(playPortLock);
        camera = PlayPortCameraMap.value(info->port, nullptr);
    }
    if (camera)
        camera->storePicture(*info);
}

// Accepts only YV12 pictures of exactly the frame size and at least yv12Bytes long; the first
// rejected picture after each open is logged, the rest are dropped silently.
void HikIRCamera::storePicture(const IrDisplayInfo &info)
{
    int width = 0, height = 0;
    frameSize(&width, &height);
    const size_t bytes = yv12Bytes(width, height);
    if (info.type != kIrPictureYv12 || info.width != width || info.height != height || !info.buffer
        || info.bufferSize < 0 || size_t(info.bufferSize) < bytes) {
        if (!wrongPictureLogged.exchange(true))
            qWarning("infrared camera %s: a %dx%d picture (type %d) dropped, frames are %dx%d YV12",
                     address.constData(), info.width, info.height, info.type, width, height);
        return;
    }
    std::lock_guard<std::mutex> guard(pictureLock);
    // A picture buffer of another size means openCamera is resizing it; the picture is dropped.
    if (picture.size() != bytes)
        return;
    std::memcpy(picture.data(), info.buffer, bytes);
    picturePending = true;
}

// Copies the waiting picture out under the lock, then converts outside it, so the decoder's
// callback is never blocked by the conversion.
void HikIRCamera::convertPendingPicture()
{
    // Unlocked early check; the flag is cleared only together with the copy, so a picture arriving
    // meanwhile is kept for the next call.
    if (!picturePending)
        return;
    {
        std::lock_guard<std::mutex> guard(pictureLock);
        if (picture.size() != pictureWork.size())
            return;
        std::copy(picture.begin(), picture.end(), pictureWork.begin());
        picturePending = false;
    }
    int width = 0, height = 0;
    frameSize(&width, &height);
    const bool colour = isColor();
    frameBuffer().writeWith([&](uchar *dst, qsizetype bytes) {
        // A frame buffer of another size than the frame is left untouched rather than written
        // past.
        if (bytes != frameBytes())
            return false;
        return colour ? yv12ToBgrx(pictureWork.data(), dst, width, height)
                      : yv12ToGray(pictureWork.data(), dst, width, height);
    });
}

// Runs on the network library's thread for every login of the process; events for logins no camera
// holds are only logged.
void HikIRCamera::linkCallback(uint32_t type, int32_t userId, int32_t handle, void *user)
{
    HikIRCamera *camera = nullptr;
    {
        const std::lock_guard<std::mutex> locker(loginLock);
        camera = loginCameras.value(userId, nullptr);
    }
    if (camera)
        camera->onLinkEvent(type);
    else
        qInfo("infrared camera link event 0x%x for unknown login %d", type, userId);
}

void HikIRCamera::onLinkEvent(uint32_t type)
{
    switch (type) {
    case kExchangeException:
        qInfo("用户交互时异常");
        break;
    // The library's preview reconnect means the stream is lost; the link is marked down once, and
    // the reconnected event marks it up again.
    case kPreviewReconnecting:
        qInfo("预览时重连");
        if (isLinkUp()) {
            setLinkUp(false);
            qInfo() << QStringLiteral("camera %1 disconnect").arg(serial());
        }
        break;
    case kPreviewReconnected:
        qInfo("预览时重连成功");
        setLinkUp(true);
        qInfo() << QStringLiteral("camera %1 reconnect").arg(serial());
        break;
    case kExchangeResumed:
        qInfo("用户交互恢复");
        break;
    case kRelogin:
        qInfo("用户重登陆");
        break;
    case kReloginDone:
        qInfo("用户重登陆成功");
        break;
    default:
        qInfo() << "事件：" << type;
        break;
    }
}

// Runs on the library's thread: data carries one temperature report, status carries a status word
// followed by an error code.
void HikIRCamera::thermometryCallback(uint32_t type, void *buffer, uint32_t size, void *user)
{
    auto *camera = static_cast<HikIRCamera *>(user);
    if (!camera || !buffer)
        return;
    if (type == IrRecord::kCallbackData) {
        if (size < sizeof(IrThermometryUpload))
            return;
        IrThermometryUpload report;
        // Copied into a local record so the library's buffer is read at its own alignment and only
        // for the record's size.
        std::memcpy(&report, buffer, sizeof report);
        logUpload(report);
        camera->results.apply(report);
    } else if (type == IrRecord::kCallbackStatus && size >= sizeof(uint32_t)) {
        uint32_t words[2] = {};
        // Only the bytes present are copied; a status without an error word leaves the error code
        // 0.
        std::memcpy(words, buffer, std::min<size_t>(size, sizeof words));
        if (words[0] == IrRecord::kStatusSuccess)
            qDebug("dwStatus:NET_SDK_CALLBACK_STATUS_SUCCESS\n");
        else if (words[0] == IrRecord::kStatusFailed)
            qWarning("NET_SDK_CALLBACK_STATUS_FAILED, error code: %u", words[1]);
    }
}

// Rereads the device's thermometry basic record and writes it back, changing only the range byte
// when index is 3.
void HikIRCamera::setBasicParam(int index, int value)
{
    if (loginId < 0)
        return;
    if (channelKind == kVisibleChannel) {
        std::vector<uint8_t> image = sizedRecord(IrRecord::kImageParamsBytes);
        uint32_t returned = 0;
        NET_DVR_GetDVRConfig(loginId, IrRecord::kGetImageParams, channel, image.data(), uint32_t(image.size()),
                             &returned);
        return;
    }
    const std::vector<uint8_t> condition = channelCondition(channel);
    std::vector<uint8_t> basic = sizedRecord(IrRecord::kThermometryBasicBytes);
    if (!stdGet(IrRecord::kGetThermometryBasic, condition, &basic)) {
        qWarning("测温基本参数配置 get failed, error code: %d\n", int(NET_DVR_GetLastError()));
        return;  // writing back an unread record would reset the camera's thermometry
    }
    qInfo("测温基本参数配置 get is successful!");
    if (index == 3)
        basic[kRangeByte] = uint8_t(std::clamp(value, 0, kMaxRange));
    if (stdSet(IrRecord::kSetThermometryBasic, condition, &basic))
        qInfo("测温基本参数配置 set is successful!");
    else
        qWarning("测温基本参数配置 set failed, error code: %d\n", int(NET_DVR_GetLastError()));
}

// Writes the thermal channel's fixed settings: thermometry mode, the basic record, the channel
// mode and the picture configuration, each step independent of the others' failure.
void HikIRCamera::configureThermometry()
{
    const std::vector<uint8_t> condition = channelCondition(channel);
    std::vector<uint8_t> mode = sizedRecord(IrRecord::kThermometryModeBytes);
    put<uint16_t>(mode.data(), 4, 1);
    if (!stdSet(IrRecord::kSetThermometryMode, condition, &mode))
        qWarning() << "测温基本参数配置 set failed, error code:" << NET_DVR_GetLastError();

    std::vector<uint8_t> basic = sizedRecord(IrRecord::kThermometryBasicBytes);
    if (stdGet(IrRecord::kGetThermometryBasic, condition, &basic)) {
        qInfo("测温基本参数配置 get is successful!");
        // The monitor's fixed thermometry settings, at the library record's
        // offsets; what each one means is the device's own.
        uint8_t *b = basic.data();
        // The basic record is rewritten only after a successful read, so fields not set here keep
        // the device's values.
        put<uint16_t>(b, 4, 1);
        // The camera's slot is known once its view passed the record; until
        // then the camera keeps its range, and the view's contrast sets it.
        if (systemSettings && cameraSlot >= 0 && cameraSlot < kCameraSlots)
            b[kRangeByte] = uint8_t(std::clamp(systemSettings->contrast[cameraSlot], 0, kMaxRange));
        b[8] = 0;
        b[11] = 0;
        put<float>(b, 12, 0.2f);
        b[16] = 2;
        put<int32_t>(b, 40, 28);
        b[49] = 1;
        put<uint16_t>(b, 50, 1);
        put<float>(b, 52, 26.0f);
        std::fill(b + 72, b + 76, uint8_t(1));
        b[84] = 255;
        if (stdSet(IrRecord::kSetThermometryBasic, condition, &basic))
            qInfo("测温基本参数配置 set is successful!");
        else
            qWarning("测温基本参数配置 set failed, error code: %d\n", int(NET_DVR_GetLastError()));
    } else {
        qWarning("测温基本参数配置 get failed, error code: %d\n", int(NET_DVR_GetLastError()));
    }

    // The channel mode and picture records are each read, changed at these offsets and written
    // back; a failed read leaves them as they are.
    readWriteRecord(IrRecord::kGetChannelMode, IrRecord::kSetChannelMode, IrRecord::kChannelModeBytes,
                    [](uint8_t *record) { put<uint16_t>(record, 4, 2); });
    readWriteRecord(IrRecord::kGetPictureConfig, IrRecord::kSetPictureConfig, IrRecord::kPictureConfigBytes,
                    [](uint8_t *record) {
                        put<uint32_t>(record, 104, 0);
                        put<uint32_t>(record, 7676, 0);
                    });
}

// Rewrites preset 1's rules from the detection record and remembers the record's camera slot,
// which later settles the thermometry range and the distance.
void HikIRCamera::setMeasureRules(const CammerSingleton &record)
{
    if (loginId < 0)
        return;
    cameraSlot = record.cameraIndex;
    std::vector<uint8_t> condition = longCondition(channel);
    // The preset number goes into both the condition and the record's own preset field.
    put<uint16_t>(condition.data(), IrRecord::kConditionPreset, 1);
    std::vector<uint8_t> preset = sizedRecord(IrRecord::kThermometryPresetBytes);
    put<uint16_t>(preset.data(), IrRecord::kPresetNumber, 1);
    if (!stdGet(IrRecord::kGetThermometryPreset, condition, &preset)) {
        // Rules past those this program writes would be lost with an unread record.
        qWarning("预置点 failed, error code: %d\n", int(NET_DVR_GetLastError()));
        return;
    }
    int distance = 0;
    // The distance comes from the system settings for the slot; without settings or with an
    // out-of-range slot the rules are written with distance 0.
    if (systemSettings && cameraSlot >= 0 && cameraSlot < kCameraSlots)
        distance = systemSettings->distance[cameraSlot];
    else
        qWarning("infrared camera %s: no distance setting for camera slot %d; 0 used", address.constData(),
                 cameraSlot);
    int width = 0, height = 0;
    frameSize(&width, &height);
    // writePresetRules fills the rules and the lookup tables that measureRuleValue later uses to
    // find each position's rule.
    writePresetRules(record, distance, QSize(width, height), preset.data(), preset.size(), &tables);
    if (stdSet(IrRecord::kSetThermometryPreset, condition, &preset))
        qInfo("预置点设置 is successful!");
    else
        qWarning("预置点 failed, error code: %d\n", int(NET_DVR_GetLastError()));
    // Earlier results belong to the old rules, so they are cleared even when the write failed.
    results.clear();
}

// Only flag 0 with a record pointer sets rules; other flags and values are ignored.
void HikIRCamera::setMeasureConfig(QVariant params, int flag)
{
    if (flag != 0 || !params.canConvert<CammerSingleton *>())
        return;
    if (const CammerSingleton *record = params.value<CammerSingleton *>())
        setMeasureRules(*record);
}

// While the link is down no value is given, rather than returning the last results received before
// it went down.
std::optional<QJsonObject> HikIRCamera::measureRuleValue(int detect, int roi)
{
    if (!isLinkUp()) {
        qWarning("infrared camera %s: link lost; no temperature for position %d ROI %d", address.constData(),
                 detect, roi);
        return std::nullopt;
    }
    return irRuleValue(results, tables, detect, roi);
}

// The query answers each position and ROI through measureRuleValue.
void HikIRCamera::queryMeasure(QVariant request, QVariant *result, int flag)
{
    answerMeasureQuery(request, result, flag,
                       [this](const MeasureQuery &query) { return measureRuleValue(query.detect, query.roi); });
}
