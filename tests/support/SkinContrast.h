#pragma once

// How well the controls and labels of a window stand out, read from the pixels the window
// shows: for each one, its most distinct pixel against the colour it is drawn on, as the
// web's accessibility guidelines measure contrast (1 to 21). A check box's or radio button's
// box is measured on its own, so a readable label does not hide a box that cannot be seen.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>

namespace SkinContrast {

inline double luminance(QRgb color)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(color)) + 0.7152 * linear(qGreen(color)) + 0.0722 * linear(qBlue(color));
}

inline double ratio(QRgb first, QRgb second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Reading {
    QRgb background = 0;
    QRgb ink = 0;
    double contrast = 1;
};

// Within `area` of the shot: the colour most of it shows, and the pixel farthest from it.
inline Reading read(const QImage &shot, const QRegion &area, const QRegion &inkArea)
{
    QHash<QRgb, int> counts;
    for (const QRect &rect : area)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                ++counts[shot.pixel(x, y) | 0xff000000u];
    Reading reading;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    reading.ink = reading.background;
    for (const QRect &rect : inkArea)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb pixel = shot.pixel(x, y) | 0xff000000u;
                const double contrast = ratio(pixel, reading.background);
                if (contrast > reading.contrast) {
                    reading.contrast = contrast;
                    reading.ink = pixel;
                }
            }
    return reading;
}

// What a person reads or works: text, pictures and the standard controls. Plain containers
// and dividers are decoration and carry nothing to read.
inline bool showsSomething(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return !button->text().trimmed().isEmpty() || !button->icon().isNull() || qobject_cast<const QCheckBox *>(widget)
               || qobject_cast<const QRadioButton *>(widget);
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QAbstractSlider *>(widget);
}

struct Shortfall {
    const QWidget *widget = nullptr;
    std::string what;
    Reading reading;
};

inline std::string hex(QRgb color) { return QColor(color).name().toStdString(); }

inline std::string describe(const QWidget *widget)
{
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        text += " \"" + widget->objectName().toStdString() + "\"";
    QString shown;
    if (auto *label = qobject_cast<const QLabel *>(widget))
        shown = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        shown = button->text();
    if (!shown.isEmpty())
        text += " '" + shown.left(40).toStdString() + "'";
    for (const QWidget *outer = widget->parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget())
        if (!outer->objectName().isEmpty() && !outer->objectName().startsWith(QLatin1String("qt_"))) {
            text += " in " + outer->objectName().toStdString();
            break;
        }
    return text;
}

// A widget cut by the edge of a scroll area shows only a strip of its margin; the caller reads
// it again at the scroll positions that show it whole.
inline bool partlyScrolledOut(const QWidget *widget, const QWidget *window)
{
    const QRect whole(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QRect shown = whole;
    for (const QWidget *outer = widget->parentWidget(); outer && outer != window; outer = outer->parentWidget())
        shown &= QRect(outer->mapTo(window, QPoint(0, 0)), outer->size());
    return shown != whole;
}

// The controls and labels inside `root` (a window, or a part of one as its window shows it)
// whose contrast stays under `wanted`.
inline QList<Shortfall> shortfalls(QWidget *root, double wanted = 3.0)
{
    QWidget *window = root->window();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect bounds = shot.rect();
    QList<Shortfall> found;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() || !showsSomething(widget))
            continue;
        if (partlyScrolledOut(widget, window))
            continue;
        const QPoint offset = widget->mapTo(window, QPoint(0, 0));
        const QRegion area = widget->visibleRegion().translated(offset).intersected(bounds);
        if (area.isEmpty())
            continue;
        const Reading whole = read(shot, area, area);
        if (whole.contrast < wanted)
            found.append({widget, describe(widget), whole});
        if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            QStyleOptionButton option;
            option.initFrom(widget);
            const QStyle::SubElement element = qobject_cast<QCheckBox *>(widget) ? QStyle::SE_CheckBoxIndicator
                                                                                 : QStyle::SE_RadioButtonIndicator;
            const QRect box = widget->style()->subElementRect(element, &option, widget).translated(offset);
            const Reading indicator = read(shot, area, area.intersected(box));
            if (indicator.contrast < wanted)
                found.append({widget, describe(widget) + " (its box)", indicator});
        }
    }
    return found;
}

inline std::string report(const QList<Shortfall> &found)
{
    std::string text;
    for (const Shortfall &shortfall : found) {
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", shortfall.reading.contrast);
        text += "  " + shortfall.what + ": " + ratio + ":1 (" + hex(shortfall.reading.ink) + " on "
                + hex(shortfall.reading.background) + ")\n";
    }
    return text;
}

}  // namespace SkinContrast
