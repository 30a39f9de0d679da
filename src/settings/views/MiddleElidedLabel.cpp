/*
 * Cuts the text anew from m_fullText at each paint, so the shown part follows the current width
 * and font.
 */
#include "settings/views/MiddleElidedLabel.h"

#include <QPainter>

MiddleElidedLabel::MiddleElidedLabel(const QString &text, TextStyle style, TerminalPreferences &preferences, QWidget *parent)
    : SettingsLabel(text, style, preferences, Tone::primary, QFont::Normal, parent)
    , m_fullText(text)
{
    // An ignored width keeps a long text from widening the layout; the label takes the room it is
    // given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString MiddleElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width());
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {8, fontMetrics().height()}; }

void MiddleElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
