/*
 * Paints all rows straight onto the viewport, with no widget per row. Each row takes the same
 * stride, so painting, hit testing and scrolling turn an index into pixels and back with plain
 * arithmetic on the scroll bar's value. New rows and resizes recompute the scroll range. The
 * selected index is only stored and drawn here: pointer moves and releases emit signals, and the
 * owner answers with setSelectedIndex or scrollRowToTop.
 */
#include "app/views/CommandPaletteList.h"

#include "app/CommandPaletteScrollPolicy.h"
#include "platform/Icons.h"
#include "preferences/views/TextStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

namespace Metrics = CommandPaletteScrollPolicy;
// Half the padding goes above the first row and half below the last; the same inset is kept at the
// left and right.
constexpr int listInset = Metrics::listPadding / 2;
// The distance from one row's top edge to the next, so it includes the gap below the row.
constexpr int stride = Metrics::rowHeight + Metrics::rowSpacing;

// The palette's sizes are given for a 13-point body text; they follow the desktop's font.
QFont scaledFont(double points, QFont::Weight weight)
{
    // With a 10-point body font, 13.5 becomes 10 * 13.5 / 13, about 10.4 points.
    QFont font = TextStyles::font(TextStyle::body, weight);
    font.setPointSizeF(font.pointSizeF() * points / 13.0);
    return font;
}

}  // namespace

CommandPaletteList::CommandPaletteList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("CommandPaletteList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The keyboard stays with whichever widget has it when a row is clicked.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and hovering would report
    // nothing.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(stride / 2);
    // Rows are painted at offsets taken from the bar's value, so a new value needs a repaint.
    // qOverload<>() picks the update() without arguments.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void CommandPaletteList::setRows(const CommandPaletteRows &rows)
{
    m_rows = rows;
    // The same index may now be another row, so the next pointer move reports its row afresh. The
    // selected index is left as it is; the caller sets it.
    m_hovered = -1;
    updateScrollRange();
    viewport()->update();
}

void CommandPaletteList::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    // Taken before m_selected changes: both the row losing the accent and the row gaining it must
    // be repainted.
    const QRect before = rowRect(m_selected);
    m_selected = index;
    viewport()->update(before);
    viewport()->update(rowRect(m_selected));
}

void CommandPaletteList::setAccent(const QColor &accent)
{
    m_accent = accent;
    viewport()->update();
}

// The bar clamps the value to its range, so a row near the end may stay below the top.
void CommandPaletteList::scrollRowToTop(int index) { verticalScrollBar()->setValue(index * stride); }

// Rounds up: value 0 gives row 0, and values from 1 to stride give row 1.
int CommandPaletteList::topVisibleRow() const { return (verticalScrollBar()->value() + stride - 1) / stride; }

QRect CommandPaletteList::rowRect(int index) const
{
    return QRect(listInset, listInset + index * stride - verticalScrollBar()->value(), viewport()->width() - 2 * listInset,
                 Metrics::rowHeight);
}

int CommandPaletteList::rowAt(const QPoint &point) const
{
    const int y = point.y() + verticalScrollBar()->value() - listInset;
    // A negative y must be caught before the division, which truncates towards zero and would turn
    // -1 into row 0.
    if (y < 0 || point.x() < listInset || point.x() >= viewport()->width() - listInset)
        return -1;
    const int index = y / stride;
    // The remainder is the offset within the stride; from rowHeight on, the point lies in the gap
    // between rows and hits none.
    if (index >= m_rows.size() || y % stride >= Metrics::rowHeight)
        return -1;
    return index;
}

void CommandPaletteList::updateScrollRange()
{
    // The last row has no gap below it, so one spacing is taken off.
    const int content = int(m_rows.size()) * stride - Metrics::rowSpacing + 2 * listInset;
    // When everything fits, the maximum is 0. Setting the range also pulls the current value into
    // it, so a shorter list is not left scrolled past its end.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void CommandPaletteList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void CommandPaletteList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts at the row under the top of the dirty area; the loop stops at the first row below it,
    // since tops only increase.
    const int first = std::max(0, (event->rect().top() + verticalScrollBar()->value() - listInset) / stride);
    for (int index = first; index < m_rows.size(); ++index) {
        const QRect rect = rowRect(index);
        if (rect.top() > event->rect().bottom())
            break;
        paintRow(painter, index, rect);
    }
}

void CommandPaletteList::paintRow(QPainter &painter, int index, const QRect &rect) const
{
    const CommandPaletteItem item = m_rows.at(index);
    const bool selected = index == m_selected;
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    if (selected) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect), 8, 8);
        painter.fillPath(plate, m_accent);
    }
    const QRect content = rect.adjusted(10, 0, -10, 0);

    // The symbol on its plate.
    const QRect iconPlate(content.left(), content.center().y() - 14, 28, 28);
    QPainterPath iconPath;
    iconPath.addRoundedRect(QRectF(iconPlate), 7, 7);
    QColor plateFill = selected ? QColor(255, 255, 255) : m_accent;
    plateFill.setAlphaF(selected ? 0.16f : 0.1f);
    painter.fillPath(iconPath, plateFill);
    Icons::icon(item.systemImage, selected ? QColor(Qt::white) : m_accent).paint(&painter, iconPlate.adjusted(6, 6, -6, -6));

    // The kind at the trailing edge.
    const QFont kindFont = TextStyles::font(TextStyle::caption2, QFont::Medium);
    const QFontMetrics kindMetrics(kindFont);
    // The kind keeps its full width; the title and second line get what remains and are elided.
    const int kindWidth = kindMetrics.horizontalAdvance(item.kindTitle);
    const QRect kindRect(content.right() - kindWidth, content.top(), kindWidth, content.height());
    QColor kindColor = selected ? QColor(Qt::white) : secondary;
    if (selected)
        kindColor.setAlphaF(0.72f);
    painter.setFont(kindFont);
    painter.setPen(kindColor);
    painter.drawText(kindRect, Qt::AlignVCenter | Qt::AlignRight, item.kindTitle);

    // Title and second line.
    const int textLeft = iconPlate.right() + 13;
    const int textWidth = std::max(0, kindRect.left() - 8 - textLeft);
    const QFont titleFont = scaledFont(13.5, QFont::DemiBold);
    const QFont subtitleFont = TextStyles::font(TextStyle::caption);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const bool hasSubtitle = !item.subtitle.isEmpty();
    const int blockHeight = titleMetrics.height() + (hasSubtitle ? 3 + subtitleMetrics.height() : 0);
    // Centres title and second line as one block; without a subtitle the title alone is centred.
    int y = content.center().y() - blockHeight / 2;
    painter.setFont(titleFont);
    painter.setPen(selected ? QColor(Qt::white) : primary);
    // No clipping to the line: descenders and underscores reach below the font's height.
    painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     titleMetrics.elidedText(item.title.simplified(), Qt::ElideRight, textWidth));
    if (hasSubtitle) {
        y += titleMetrics.height() + 3;
        QColor subtitleColor = selected ? QColor(Qt::white) : secondary;
        if (selected)
            subtitleColor.setAlphaF(0.78f);
        painter.setFont(subtitleFont);
        painter.setPen(subtitleColor);
        // simplified() turns line breaks and runs of spaces into single spaces, as for the title,
        // so the text stays on one line.
        painter.drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         subtitleMetrics.elidedText(item.subtitle.simplified(), Qt::ElideMiddle, textWidth));
    }
}

void CommandPaletteList::mousePressEvent(QMouseEvent *event)
{
    // The press belongs to the list (the click runs on release); it never reaches the layer
    // behind, whose clicks close the palette.
    event->accept();
}

void CommandPaletteList::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Reports a row once on entry, not on each move within it. Crossing a gap stores -1, so coming
    // back to the same row reports it again.
    if (row != m_hovered) {
        m_hovered = row;
        if (row >= 0)
            emit rowHovered(row);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CommandPaletteList::mouseReleaseEvent(QMouseEvent *event)
{
    // The row under the pointer at release is the one reported.
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0)
        emit rowClicked(row);
    QAbstractScrollArea::mouseReleaseEvent(event);
}
