/*
 * Turns a left-button drag on a narrow strip into changes of the sidebar width kept in
 * TerminalPreferences. A press stores the pointer's position and the width at that moment, each
 * move computes the width anew from those two, and the release applies the last position and ends
 * the drag. The strip never resizes anything itself: it writes the preference, and the sidebar
 * follows that. m_dragStartWidth doubles as the flag for a drag under way.
 */
#include "app/views/SidebarResizeHandle.h"

#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"

#include <QMouseEvent>
#include <QPainter>

SidebarResizeHandle::SidebarResizeHandle(TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(&preferences)
{
    setFixedWidth(width);
    // Qt keeps the cursor per widget, so it can never stay pushed after the strip goes.
    setCursor(Qt::SizeHorCursor);
    setToolTip(L10n::string(QStringLiteral("sidebar.resize.help")));
    setAccessibleName(L10n::string(QStringLiteral("sidebar.resize.help")));
    setAttribute(Qt::WA_Hover);
    connect(&preferences, &TerminalPreferences::skinChanged, this, qOverload<>(&QWidget::update));
}

// m_dragStartWidth is tested for holding a value, not for being non-zero. The || binds tighter
// than the ?:, so either condition gives the brighter line.
double SidebarResizeHandle::lineOpacity() const { return m_isHovering || m_dragStartWidth ? 0.95 : 0.55; }

void SidebarResizeHandle::paintEvent(QPaintEvent *)
{
    if (!m_preferences)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = TerminalSkin::hairline(m_preferences->skin());
    // The opacity multiplies the skin's alpha: a hairline of alpha 0.5 is drawn at 0.275 at rest
    // and at 0.475 while hovered or dragged.
    line.setAlphaF(float(line.alphaF() * lineOpacity()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(line);
    painter.drawRoundedRect(QRectF(width - 1, 0, 1, height()), 1, 1);
}

void SidebarResizeHandle::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_isHovering = true;
    update();
}

void SidebarResizeHandle::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_isHovering = false;
    update();
}

// The strip can be hidden in the middle of a drag, when the sidebar collapses. Hover and drag are
// both dropped here, so it does not come back bright or go on resizing from an old start.
void SidebarResizeHandle::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_isHovering = false;
    m_dragStartWidth.reset();
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_preferences)
        return QWidget::mousePressEvent(event);
    // The pointer's travel is measured on the screen: the strip itself moves as the width changes.
    m_dragStartX = event->globalPosition().x();
    m_dragStartWidth = m_preferences->sidebarExpandedWidth();
    update();
}

// Example: pressed at x = 500 with a width of 260, the pointer at 540 gives 260 + 40 = 300, and
// back at 500 it gives 260 again. Adding up single steps would lose the travel made beyond the
// limits.
void SidebarResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragStartWidth || !m_preferences)
        return QWidget::mouseMoveEvent(event);
    const double translation = event->globalPosition().x() - m_dragStartX;
    m_preferences->setSidebarExpandedWidth(
        TerminalPreferences::clampedSidebarExpandedWidth(*m_dragStartWidth + translation));
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragStartWidth) {
        // Applies the release position as a last move; it has to come before the reset, since
        // without a start width the move would be ignored.
        mouseMoveEvent(event);
        m_dragStartWidth.reset();
        update();
    }
    QWidget::mouseReleaseEvent(event);
}
