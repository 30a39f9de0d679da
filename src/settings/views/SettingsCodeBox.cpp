/*
 * Puts a selectable, wrapping label on a painted rounded fill. The layout adds no margins, so the
 * distance between text and edge is whatever the owner sets on the box.
 */
#include "settings/views/SettingsCodeBox.h"

#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SettingsCodeBox::SettingsCodeBox(const QString &text, TerminalPreferences &preferences, int maximumLines, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_label(new SettingsLabel(text, TextStyle::caption, preferences))
{
    m_label->setMonospaced(true);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Measured after setMonospaced(), so the height fits the font in use: 3 lines at a spacing of
    // 16 give 48. Zero or less means no limit.
    if (maximumLines > 0)
        m_label->setMaximumHeight(QFontMetrics(m_label->font()).lineSpacing() * maximumLines);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    connect(&preferences, &TerminalPreferences::skinChanged, this, qOverload<>(&QWidget::update));
}

void SettingsCodeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A quaternary fill: the text colour, faint, at 0.45 of its strength.
    QColor fill = SettingsLabel::color(SettingsLabel::Tone::primary, m_preferences);
    // About 0.08, replacing whatever alpha the tone's colour had.
    fill.setAlphaF(0.18f * 0.45f);
    QPainterPath shape;
    // rect() includes the contents margins, so the fill reaches behind them.
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, fill);
}
