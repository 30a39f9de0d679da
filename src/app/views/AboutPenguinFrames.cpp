#include "app/views/AboutPenguinFrames.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace AboutPenguinFrames {
namespace {

constexpr int side = 256;

// One step cycle: `phase` runs from 0 to 1. One foot leads in the first half, the other in
// the second; the body bobs with each step and rocks towards the foot that carries it.
QImage draw(int index)
{
    const double phase = double(index) / frameCount;
    const double swing = std::sin(2 * std::numbers::pi * phase);
    const double bob = std::abs(std::cos(2 * std::numbers::pi * phase));
    const double tilt = 5.0 * swing;

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Shadow on the ground, wider when the bird is low.
    p.setBrush(QColor(0, 0, 0, 46));
    p.drawEllipse(QPointF(side / 2.0, 232), 62 + 6 * bob, 9);

    const QColor orange(0xf2, 0x9b, 0x2b);
    const QColor ink(0x1c, 0x22, 0x2e);
    const double lift = 7 * bob;

    // Feet: the leading one forward and flat, the trailing one back and lifted.
    for (const int foot : {-1, 1}) {
        const double stride = 16 * swing * foot;
        p.save();
        p.translate(side / 2.0 + 22 * foot + stride, 222 - std::max(0.0, -stride) * 0.35);
        p.rotate(-stride * 0.8);
        p.setBrush(orange);
        p.drawEllipse(QPointF(0, 0), 22, 9);
        p.restore();
    }

    p.translate(side / 2.0, 134 - lift);
    p.rotate(tilt);

    // Flippers swing against the feet.
    for (const int flipper : {-1, 1}) {
        p.save();
        p.translate(56 * flipper, -6);
        p.rotate(flipper * 14 + 12 * swing);
        p.setBrush(ink.lighter(115));
        p.drawEllipse(QPointF(0, 30), 13, 44);
        p.restore();
    }

    // Body, belly and face.
    p.setBrush(ink);
    p.drawEllipse(QPointF(0, 0), 62, 84);
    p.setBrush(QColor(0xf7, 0xf4, 0xec));
    p.drawEllipse(QPointF(0, 18), 44, 64);
    p.drawEllipse(QPointF(-19, -46), 17, 19);
    p.drawEllipse(QPointF(19, -46), 17, 19);
    p.setBrush(ink);
    const double look = 3 * swing;
    p.drawEllipse(QPointF(-16 + look, -44), 6.5, 8);
    p.drawEllipse(QPointF(22 + look, -44), 6.5, 8);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(-14 + look, -47), 2.2, 2.2);
    p.drawEllipse(QPointF(24 + look, -47), 2.2, 2.2);

    QPainterPath beak;
    beak.moveTo(-13, -26);
    beak.quadTo(0, -36, 13, -26);
    beak.quadTo(0, -8, -13, -26);
    p.setBrush(orange);
    p.drawPath(beak);

    // Cheeks.
    p.setBrush(QColor(0xf0, 0x8c, 0x8c, 110));
    p.drawEllipse(QPointF(-32, -24), 7, 4.5);
    p.drawEllipse(QPointF(32, -24), 7, 4.5);
    return image;
}

}  // namespace

QString frameName(int index) { return QStringLiteral("PenguinWalkAbout%1").arg(index, 2, 10, QLatin1Char('0')); }

QImage image(const QString &name)
{
    static QHash<QString, QImage> drawn;
    if (const auto found = drawn.constFind(name); found != drawn.constEnd())
        return *found;
    static const QRegularExpression shape(QStringLiteral("^PenguinWalkAbout(\\d\\d)$"));
    const QRegularExpressionMatch match = shape.match(name);
    if (!match.hasMatch() || match.captured(1).toInt() >= frameCount)
        return {};
    const QImage frame = draw(match.captured(1).toInt());
    drawn.insert(name, frame);
    return frame;
}

}  // namespace AboutPenguinFrames
