/*
 * Resolves a font to its raw face and, for a bitmap face of another size, sets the size the font
 * asks for.
 */
#include "view/FontFace.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace terminal::FontFace {

QRawFont of(const QFont &font)
{
    QRawFont face = QRawFont::fromFont(font);
    if (!face.isValid() || QFontDatabase::isScalable(face.familyName()))
        return face;
    double pixels = font.pixelSize();
    if (pixels <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // A font of 12 points at 96 dpi gives 12 * 96 / 72 = 16 pixels.
        pixels = font.pointSizeF() * (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    }
    if (pixels > 0 && !qFuzzyCompare(face.pixelSize(), pixels))
        face.setPixelSize(pixels);
    return face;
}

}  // namespace terminal::FontFace
