// thermal-sim: a fake thermal REST camera on loopback, for tests, the demo
// and integrators (see README.md).

#include "simcamera.h"
#include "simservers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Self-pipe. The signal handler only writes to the write end, and a QSocketNotifier on the read
// end calls quit from the event loop instead of from the handler.
int quitPipe[2] = {-1, -1};

void onSignal(int)
{
    // write is allowed in a signal handler; its result is deliberately discarded.
    const char byte = 1;
    (void)::write(quitPipe[1], &byte, 1);
}

// "100:20,200:30" -> [{"r":100,"t":20},{"r":200,"t":30}]
bool parsePoints(const QString &text, QJsonArray *points)
{
    // Empty pairs are skipped, so "100:20,,200:30" gives two points. An empty text gives an empty
    // array and true.
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char(':'));
        bool rawOk = false, celsiusOk = false;
        const int raw = parts.value(0).toInt(&rawOk);
        const double celsius = parts.value(1).toDouble(&celsiusOk);
        // parts.value gives an empty string for a missing part, so "100" fails on celsius and
        // "100:20:5" fails on the size check.
        if (parts.size() != 2 || !rawOk || !celsiusOk)
            return false;
        points->append(QJsonObject{{"r", raw}, {"t", celsius}});
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Fake thermal REST camera on a loopback address.");
    parser.addHelpOption();
    const QCommandLineOption address("address", "Loopback address to serve on.", "ip", "127.0.0.1");
    const QCommandLineOption httpPort("http-port", "HTTP port (0: any free one).", "port", "0");
    const QCommandLineOption streamPort("stream-port", "Raw stream port (0: any free one).", "port", "0");
    const QCommandLineOption width("width", "Frame width.", "pixels", "32");
    const QCommandLineOption height("height", "Frame height.", "pixels", "24");
    const QCommandLineOption points("points", "Temperature table points raw:celsius,...", "list",
                                    "1000:20,3000:40,5000:80");
    const QCommandLineOption fps("fps", "Frames per second.", "count", "10");
    parser.addOptions({address, httpPort, streamPort, width, height, points, fps});
    parser.process(app);

    const QHostAddress host(parser.value(address));
    // Checked before anything binds, so the simulator never listens on a non-loopback address.
    if (!host.isLoopback()) {
        std::fprintf(stderr, "thermal-sim serves loopback addresses only, not %s\n",
                     qPrintable(parser.value(address)));
        return 2;
    }
    QJsonArray lut;
    if (!parsePoints(parser.value(points), &lut)) {
        std::fprintf(stderr, "thermal-sim: --points must be raw:celsius pairs\n");
        return 2;
    }
    // toInt gives 0 for text that is not a number, which the <= 0 check rejects.
    const int w = parser.value(width).toInt(), h = parser.value(height).toInt();
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        std::fprintf(stderr, "thermal-sim: frame size out of range\n");
        return 2;
    }

    SimCamera camera(w, h, lut);
    SimHttpServer http(&camera);
    SimStreamServer stream(&camera, parser.value(fps).toInt());
    // Port 0 lets the system pick a free port. The numbers are cut to 16 bits without a range
    // check.
    if (!http.listen(host, quint16(parser.value(httpPort).toUInt()))
        || !stream.listen(host, quint16(parser.value(streamPort).toUInt()))) {
        std::fprintf(stderr, "thermal-sim: cannot listen on %s\n", qPrintable(host.toString()));
        return 1;
    }

    // If the pipe cannot be made, SIGTERM and SIGINT keep their default behaviour.
    if (::pipe(quitPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    // Printed only after both servers are listening and with the real ports, so a reader learns
    // them even when 0 was asked. fflush pushes the line out at once when stdout is a pipe.
    std::printf("LISTENING %s http=%u stream=%u\n", qPrintable(host.toString()), http.port(), stream.port());
    std::fflush(stdout);
    return app.exec();
}
