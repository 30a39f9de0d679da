/*
 * A check box that can shrink with its column. Each resize cuts the shown label afresh from the
 * full text kept at construction, so a chip that widens again regains its words.
 */
#include "app/views/ToggleChip.h"

#include "preferences/views/TextStyle.h"

#include <QStyle>
#include <QStyleOptionButton>

ToggleChip::ToggleChip(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
    , m_fullText(text)
{
    setFont(TextStyles::font(TextStyle::caption2));
    setToolTip(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleChip::minimumSizeHint() const
{
    // The width leaves room for the indicator and "W…" whatever the label says, so cutting the
    // label does not move the minimum.
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this)
                          + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    return {indicator + fontMetrics().horizontalAdvance(QStringLiteral("W…")), QCheckBox::minimumSizeHint().height()};
}

void ToggleChip::resizeEvent(QResizeEvent *event)
{
    QCheckBox::resizeEvent(event);
    elide();
}

void ToggleChip::elide()
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this)
                          + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    // Cutting text() instead would lose more at each resize. With a width of 100 and an indicator
    // part of 20, the label gets 78 pixels.
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, width() - indicator - 2)));
}
