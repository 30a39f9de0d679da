/*
 * Turns symbol names into QIcons: a name is looked up in a fixed table, then served either by the
 * desktop theme or by an SVG drawing that is recoloured when it is painted. Both `icon` overloads
 * start in `find`; a miss goes to `placeholder`, which reports the name and falls back to the
 * "unknown" drawing. Drawings are wrapped in a DrawingEngine, which holds just a path and a colour
 * and renders anew for each request. The lookup rests on the table's order, and the set of names
 * already reported is the only state that changes.
 */
#include "platform/Icons.h"

#include "platform/Log.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>

namespace Icons {
namespace {

// The name is both the search key and the file name of the drawing, so renaming an entry means
// renaming its SVG too. Theme names may repeat: "checkmark.circle" and its ".fill" form share
// "emblem-default" and look alike when the theme supplies it.
struct Symbol {
    const char *name;
    const char *themeName;  // freedesktop icon name; empty when no standard icon fits
};

// Sorted by name.
constexpr Symbol symbols[] = {
    {"app", ""},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.clockwise.circle.fill", "view-refresh"},
    {"arrow.counterclockwise", "edit-undo"},
    {"arrow.down", "go-down"},
    {"arrow.down.circle", "go-down"},
    {"arrow.down.right.and.arrow.up.left.rectangle", ""},
    {"arrow.left.arrow.right", ""},
    {"arrow.triangle.branch", ""},
    {"arrow.turn.down.right", ""},
    {"arrow.up.arrow.down", ""},
    {"arrow.up.arrow.down.square", ""},
    {"arrow.up.circle.fill", "go-up"},
    {"arrow.up.right.square", ""},
    {"bell.badge", ""},
    {"bolt.fill", ""},
    {"bolt.horizontal", ""},
    {"book.closed", ""},
    {"checklist", ""},
    {"checklist.checked", ""},
    {"checklist.unchecked", ""},
    {"checkmark", "object-select"},
    {"checkmark.circle", "emblem-default"},
    {"checkmark.circle.fill", "emblem-default"},
    {"checkmark.seal", ""},
    {"checkmark.seal.fill", ""},
    {"checkmark.shield", ""},
    {"chevron.down", "go-down"},
    {"chevron.left", "go-previous"},
    {"chevron.right", "go-next"},
    {"chevron.up", "go-up"},
    {"circle", ""},
    {"circle.dotted", ""},
    {"circle.fill", ""},
    {"circle.hexagongrid", ""},
    {"clock", ""},
    {"cloud", "weather-overcast"},
    {"cloud.moon", "weather-few-clouds-night"},
    {"cube", ""},
    {"cup.and.saucer", ""},
    {"curlybraces", ""},
    {"cylinder", ""},
    {"cylinder.split.1x2", ""},
    {"desktopcomputer", "computer"},
    {"diamond.fill", ""},
    {"doc.on.doc", "edit-copy"},
    {"doc.plaintext", "text-x-generic"},
    {"doc.text", "text-x-generic"},
    {"doc.text.magnifyingglass", ""},
    {"drop.fill", ""},
    {"ellipsis", "view-more"},
    {"ellipsis.circle", "view-more"},
    {"exclamationmark.circle", "dialog-error"},
    {"exclamationmark.shield", ""},
    {"exclamationmark.triangle", "dialog-warning"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"eye.slash", ""},
    {"flame", ""},
    {"folder", "folder"},
    {"folder.badge.plus", "folder-new"},
    {"folder.fill", "folder"},
    {"gearshape", "preferences-system"},
    {"gearshape.2", "preferences-other"},
    {"globe.asia.australia", ""},
    {"hammer", ""},
    {"hourglass", ""},
    {"info.circle", "dialog-information"},
    {"info.circle.fill", "dialog-information"},
    {"key", "dialog-password"},
    {"key.fill", "dialog-password"},
    {"keyboard", "input-keyboard"},
    {"largecircle.fill.circle", ""},
    {"leaf", ""},
    {"link", "insert-link"},
    {"list.bullet.rectangle", ""},
    {"lock.fill", "system-lock-screen"},
    {"lock.shield", ""},
    {"lock.shield.fill", ""},
    {"macwindow.on.rectangle", ""},
    {"magnifyingglass", "edit-find"},
    {"minus.circle", "list-remove"},
    {"moon.stars", "weather-clear-night"},
    {"network", "network-workgroup"},
    {"nosign", ""},
    {"number", ""},
    {"paintbrush.pointed", ""},
    {"paintpalette", "preferences-desktop-theme"},
    {"pencil", "document-edit"},
    {"person.badge.clock", ""},
    {"person.badge.key", ""},
    {"person.crop.circle.badge.minus", ""},
    {"person.crop.rectangle.stack", ""},
    {"pin", ""},
    {"pin.fill", ""},
    {"pin.slash", ""},
    {"play.fill", "media-playback-start"},
    {"play.rectangle", ""},
    {"plus", "list-add"},
    {"plus.rectangle.on.rectangle", ""},
    {"point.3.connected.trianglepath.dotted", ""},
    {"questionmark.circle", "help-browser"},
    {"record.circle", "media-record"},
    {"rectangle.on.rectangle.slash", ""},
    {"rectangle.stack", ""},
    {"rectangle.stack.badge.plus", ""},
    {"repeat", "media-playlist-repeat"},
    {"return", ""},
    {"safari", "web-browser"},
    {"scope", ""},
    {"scroll", ""},
    {"server.rack", "network-server"},
    {"shippingbox", ""},
    {"sidebar.left", ""},
    {"sidebar.right", ""},
    {"slider.horizontal.3", ""},
    {"snowflake", "weather-snow"},
    {"sparkle.magnifyingglass", ""},
    {"sparkles", ""},
    {"square.and.arrow.down", "document-save"},
    {"square.and.pencil", "document-edit"},
    {"square.on.square.dashed", ""},
    {"star", "non-starred"},
    {"star.fill", "starred"},
    {"star.slash", ""},
    {"stop.fill", "media-playback-stop"},
    {"stopwatch", ""},
    {"sun.horizon", ""},
    {"sun.max", "weather-clear"},
    {"tablecells", "x-office-spreadsheet"},
    {"terminal", "utilities-terminal"},
    {"text.alignleft", "format-justify-left"},
    {"text.badge.checkmark", ""},
    {"text.magnifyingglass", ""},
    {"text.page", "text-x-generic"},
    {"textformat", "preferences-desktop-font"},
    {"timer", ""},
    {"trash", "user-trash"},
    {"tray.and.arrow.down", ""},
    {"tray.and.arrow.down.fill", ""},
    {"tray.and.arrow.up.fill", ""},
    {"wand.and.stars", ""},
    {"water.waves", ""},
    {"waveform.path.ecg", ""},
    {"xmark", "window-close"},
    {"xmark.circle", "edit-clear"},
    {"xmark.circle.fill", "edit-clear"},
    {"xmark.octagon", "process-stop"},
    {"xmark.octagon.fill", "process-stop"},
};

// Binary search, so the table must stay in the byte order of `qstrcmp`, where '.' comes before
// digits and letters: "key", "key.fill", "keyboard". An entry put in the wrong place may not be
// found, though it is in the table. The match is exact and case-sensitive; an empty name finds
// nothing.
const Symbol *find(const QString &name)
{
    const QByteArray key = name.toUtf8();
    const auto *found = std::lower_bound(std::begin(symbols), std::end(symbols), key,
                                         [](const Symbol &symbol, const QByteArray &wanted) {
                                             return qstrcmp(symbol.name, wanted.constData()) < 0;
                                         });
    // `lower_bound` gives the first entry not less than the key, which may be a different name:
    // "pin.f" lands on "pin.fill". Hence the test for equality.
    return found != std::end(symbols) && key == found->name ? found : nullptr;
}

// Gives the Qt resource path, such as ":/icons/pin.fill.svg" for "pin.fill".
QString drawingPath(const char *name)
{
    return QStringLiteral(":/icons/") + QString::fromUtf8(name) + QStringLiteral(".svg");
}

// Paints a drawing in one colour at any size: ink becomes the colour, white becomes a hole.
// Without a colour it follows the application palette's text colour.
class DrawingEngine : public QIconEngine
{
public:
    DrawingEngine(const QString &path, const QColor &color) : m_path(path), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is in logical units. At a ratio of 2, a 16x16 rectangle asks for 32x32
        // pixels, and marking the pixmap with that ratio keeps it sharp instead of stretched from
        // 16.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap image = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        // The palette is read at each rendering and not stored, so an icon without a colour
        // follows a later palette change the next time it is painted.
        QColor color = m_color.isValid() ? m_color : QGuiApplication::palette().color(QPalette::WindowText);
        // Fades whatever opacity the colour already has: an opaque one drops from 255 to 102.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, and the drawing covers only part of it.
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the loop below edits the same image's pixels
            // directly.
            QPainter painter(&image);
            QSvgRenderer renderer(m_path);
            // Fits the drawing in the largest centred square, so it is not distorted: in 48x32 the
            // side is 32, with 8 pixels left free on either side.
            const int side = std::min(size.width(), size.height());
            renderer.render(&painter, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side));
        }
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                if (alpha == 0)
                    continue;
                // Darkness times coverage gives the new opacity: opaque black gives 255, opaque
                // white 0, and opaque grey 128 gives 127, so smooth edges survive. The grey must
                // come from the unpremultiplied pixel: white at alpha 128 is stored as 128,128,128
                // and would otherwise count as half ink instead of a hole.
                const int ink = alpha * (255 - qGray(qUnpremultiply(line[x]))) / 255;
                // The colour's own alpha scales the ink, so full ink in a disabled icon ends at
                // 102. The image's format needs the result premultiplied again.
                line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), ink * color.alpha() / 255));
            }
        }
        return QPixmap::fromImage(image);
    }

    // A drawing scales to any size, so the size asked for is the size given.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // QIcon calls this when a shared icon has to be detached; path and colour are the whole state
    // to copy.
    QIconEngine *clone() const override { return new DrawingEngine(m_path, m_color); }
    QString key() const override { return QStringLiteral("TidewellDrawing"); }

private:
    QString m_path;
    QColor m_color;
};

// The QIcon takes ownership of the engine and deletes it.
QIcon drawing(const QString &path, const QColor &color)
{
    return QIcon(new DrawingEngine(path, color));
}

QIcon placeholder(const QString &name, const QColor &color)
{
    // Lives as long as the process and is shared by both `icon` overloads, so a name asked for
    // with and without a colour is still logged once. Views may ask for the same icon repeatedly,
    // and each miss comes through here.
    static QSet<QString> reported;
    if (!reported.contains(name)) {
        reported.insert(name);
        Log::loadFailed(QStringLiteral("Tidewell"), QStringLiteral("icon"),
                        QStringLiteral("no symbol named \"") + name + QLatin1Char('"'));
    }
    return drawing(drawingPath("unknown"), color);
}

}  // namespace

QIcon icon(const QString &symbolName)
{
    const Symbol *symbol = find(symbolName);
    if (!symbol)
        return placeholder(symbolName, {});
    // An empty theme name, as for "bolt.fill", goes straight to the drawing. The theme is asked at
    // each call, so an icon obtained earlier keeps the source chosen then. The invalid colour
    // passed below makes the engine use the palette.
    if (*symbol->themeName && QIcon::hasThemeIcon(QString::fromLatin1(symbol->themeName)))
        return QIcon::fromTheme(QString::fromLatin1(symbol->themeName));
    return drawing(drawingPath(symbol->name), {});
}

// The theme is not consulted here, since its icons would not take the colour. An invalid `color`
// gives the drawing in the palette's text colour.
QIcon icon(const QString &symbolName, const QColor &color)
{
    const Symbol *symbol = find(symbolName);
    if (!symbol)
        return placeholder(symbolName, color);
    return drawing(drawingPath(symbol->name), color);
}

// Unlike `icon`, a miss here is not logged.
bool isKnown(const QString &symbolName)
{
    return find(symbolName) != nullptr;
}

QStringList symbolNames()
{
    QStringList names;
    for (const Symbol &symbol : symbols)
        names << QString::fromLatin1(symbol.name);
    return names;
}

}  // namespace Icons
