// The publishing link as the interface thread and the image writer feel
// it: what a message costs the caller, and how long the caller waits when
// the bean's reactor is replaced, also while the old reactor is busy ending
// the agent. The goal: well under 100 ms for a replacement, whatever the old
// reactor does.
#include "publish/iot2bean.h"
#include "publish/iotmessages.h"
#include "publish/publishenvelope.h"
#include "publish/publishreactor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

constexpr int kOldReactorBusyMs = 200;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Lets the retired reactors end and their threads be deleted.
void settle()
{
    QElapsedTimer waited;
    waited.start();
    while (Iot2BeanNS::PublishReactor::liveCount() > 1 && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<Iot2BeanNS::Iot2Bean> bean;

Iot2BeanNS::Iot2Bean &benchBean()
{
    if (!bean) {
        bean = std::make_unique<Iot2BeanNS::Iot2Bean>();
        Iot2BeanConfig config;
        config.localIotProcessPort = 1;  // nothing listens there
        bean->setConfig(config);
        bean->setDeviceId(QStringLiteral("BAD0B8E5B7D2BD49"));
    }
    return *bean;
}

void BM_MessageSerialisation(benchmark::State &state)
{
    AlarmOperateMessage message;
    message.businessId = QStringLiteral("Trevol_#0badf00d_#20260101_120000");
    message.cameras = QStringLiteral("00000101");
    message.operatorName = QStringLiteral("Advanced");
    for (auto _ : state) {
        const PublishEnvelope envelope = PublishEnvelope::make(AlarmOperateMessage::kTopic, message.payload().indented());
        benchmark::DoNotOptimize(envelope.wire());
    }
}

// Argument: how long the old reactor is busy (as when it waits for a kill
// command) when it is replaced, in milliseconds.
void BM_ReactorReplacement(benchmark::State &state)
{
    const int busyMs = int(state.range(0));
    Iot2BeanNS::Iot2Bean &bean = benchBean();
    bean.start();
    for (auto _ : state) {
        state.PauseTiming();
        if (busyMs > 0) {
            std::atomic<bool> busy{false};
            QMetaObject::invokeMethod(bean.currentReactor().get(), [&busy, busyMs] {
                busy = true;
                QThread::msleep(busyMs);
            });
            while (!busy)
                QThread::msleep(1);
        }
        state.ResumeTiming();
        bean.start();
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    bean.stop();
    settle();
}

}  // namespace

BENCHMARK(BM_MessageSerialisation);
BENCHMARK(BM_ReactorReplacement)->ArgName("oldBusyMs")->Arg(0)->Arg(kOldReactorBusyMs)->Unit(benchmark::kMicrosecond)->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // The reactors look for the agent under the working folder.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    bean.reset();
    return 0;
}
