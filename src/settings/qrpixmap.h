#pragma once

#include <QPixmap>
#include <QString>

// The QR code of `text` (UTF-8, error correction level M, 8-bit mode, the
// smallest version that holds it): black modules of scale x scale pixels
// on white, with a quiet zone of `margin` modules. Empty when the text
// cannot be encoded.
QPixmap MakeQrPixmap(const QString &text, int scale, int margin);
