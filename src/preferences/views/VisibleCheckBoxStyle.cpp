#include "preferences/views/VisibleCheckBoxStyle.h"

#include "preferences/TerminalVisualSkin.h"

#include <QPainter>
#include <QStyleOption>

namespace {

// Well above 3:1 against the palette's panel: the inspector and the sidebar shade their own
// panels a little away from it, and the edge must still stand out 3:1 there.
constexpr double wantedContrast = 4.5;

// The first shade from the panel towards its text that stands out from both the panel and the
// box's fill; the text colour itself when none does.
QColor outline(const QPalette &palette)
{
    const QColor panel = palette.color(QPalette::Window);
    const QColor fill = palette.color(QPalette::Base);
    const QColor ink = palette.color(QPalette::WindowText);
    for (int step = 8; step < 20; ++step) {
        const double share = step / 20.0;
        const QColor shade = QColor::fromRgbF(float(panel.redF() + (ink.redF() - panel.redF()) * share),
                                              float(panel.greenF() + (ink.greenF() - panel.greenF()) * share),
                                              float(panel.blueF() + (ink.blueF() - panel.blueF()) * share));
        if (TerminalSkin::contrastRatio(shade, panel) >= wantedContrast
            && TerminalSkin::contrastRatio(shade, fill) >= wantedContrast)
            return shade;
    }
    return ink;
}

}  // namespace

void VisibleCheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                         const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // A disabled box keeps its faint look, and the keyboard focus keeps its own outline.
    const bool focusShown = option->state.testFlag(State_HasFocus) && option->state.testFlag(State_KeyboardFocusChange);
    if (element != PE_IndicatorCheckBox || !option->state.testFlag(State_Enabled) || focusShown)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline(option->palette), 1));
    painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}
