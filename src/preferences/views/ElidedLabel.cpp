/*
 * Keeps the whole text apart from the displayed one and cuts it afresh whenever the text or the
 * label's size changes.
 */
#include "preferences/views/ElidedLabel.h"

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text)
{
    // An unchanged text is skipped, unless nothing is displayed yet; then it is cut again to the
    // current width.
    if (text == m_fullText && !this->text().isEmpty())
        return;
    m_fullText = text;
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_fullText, m_mode, std::max(0, contentsRect().width())));
}
