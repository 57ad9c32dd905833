/*
 * Encodes text with libqrencode and paints each dark module as a square into a white RGB image.
 * The QRcode is held by a unique_ptr with QrCodeFree as deleter, so it is freed on every return.
 */
#include "settings/qrpixmap.h"

#include <QImage>
#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace {

// Bit 0 of a module byte: the module is dark.
constexpr unsigned char kDarkModule = 0x01;
// Version 0 lets the library pick the smallest version that fits. 1 asks for case-sensitive
// encoding.
constexpr int kSmallestVersion = 0;
constexpr int kCaseSensitive = 1;

struct QrCodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

}  // namespace

QPixmap MakeQrPixmap(const QString &text, int scale, int margin)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, QrCodeFree> code(
        QRcode_encodeString(utf8.constData(), kSmallestVersion, QR_ECLEVEL_M, QR_MODE_8, kCaseSensitive));
    // Also rejects bad arguments after encoding; the unique_ptr still frees the code.
    if (!code || code->width <= 0 || scale <= 0 || margin < 0)
        return QPixmap();

    const int width = code->width;
    // For example, width 21, margin 4 and scale 5 give 5 × (21 + 8) = 145 pixels per side.
    const int side = scale * (width + 2 * margin);
    QImage image(side, side, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int r = 0; r < width; ++r) {
        for (int c = 0; c < width; ++c) {
            // data holds width × width bytes, row by row. Only bit 0 is tested.
            if (code->data[r * width + c] & kDarkModule)
                painter.drawRect((margin + c) * scale, (margin + r) * scale, scale, scale);
        }
    }
    painter.end();
    return QPixmap::fromImage(image);
}
