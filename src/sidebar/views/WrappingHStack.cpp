/*
 * Breaks a list of item sizes into rows and uses that one calculation for both measuring and
 * placing, so the height reported for a width matches the rows drawn in it. The size queries go
 * through sizeThatFits and setGeometry calls arrangeRows itself. Calculations run in doubles and
 * become whole pixels only at the Qt interface.
 */
#include "sidebar/views/WrappingHStack.h"

#include <QWidget>

#include <cmath>
#include <limits>

WrappingHStack::WrappingHStack(double horizontalSpacing, double verticalSpacing, QWidget *parent)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    // Replaces the style's default margins, so the layout adds no space around its items unless a
    // caller sets some.
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves the items of a subclass to that subclass. The loop ends when takeAt returns null
// for the emptied list.
WrappingHStack::~WrappingHStack()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrappingHStack::setSpacings(double horizontal, double vertical)
{
    m_horizontalSpacing = horizontal;
    m_verticalSpacing = vertical;
    invalidate();
}

WrappingHStack::Arrangement WrappingHStack::arrangeRows(const QList<QSizeF> &sizes, double widthLimit,
                                                        double horizontalSpacing, double verticalSpacing)
{
    // Also serves sizeThatFits without a width, which passes 0 and so gets one item per row.
    const double limit = std::max(widthLimit, 1.0);
    Arrangement arrangement;
    Row current;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const QSizeF size = sizes.at(index);
        const double candidate =
            current.items.isEmpty() ? size.width() : current.width + horizontalSpacing + size.width();
        // With widths 40, 50 and 30, spacing 10 and limit 100, the second item reaches exactly 100
        // and stays; the third would reach 140 and starts a new row. An empty row takes its item
        // whatever the width, so no empty rows arise.
        if (candidate > limit && !current.items.isEmpty()) {
            arrangement.rows.append(current);
            current = Row();
        }
        current.width = current.items.isEmpty() ? size.width() : current.width + horizontalSpacing + size.width();
        current.items.append(index);
        current.height = std::max(current.height, size.height());
    }
    if (!current.items.isEmpty())
        arrangement.rows.append(current);
    for (const Row &row : std::as_const(arrangement.rows)) {
        arrangement.width = std::max(arrangement.width, row.width);
        arrangement.height += row.height;
    }
    // Two rows of heights 24 and 20 with spacing 5 give 49. With no rows the count is held at 0,
    // so the spacing cannot turn negative.
    arrangement.height += verticalSpacing * double(std::max<qsizetype>(arrangement.rows.size() - 1, 0));
    return arrangement;
}

QList<QSizeF> WrappingHStack::itemSizes() const
{
    QList<QSizeF> sizes;
    // Hidden items count as zero size.
    for (QLayoutItem *item : m_items)
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

QSizeF WrappingHStack::sizeThatFits(std::optional<double> width) const
{
    QList<QSizeF> sizes = itemSizes();
    // Zero sizes are dropped, as each would still add spacing to its row.
    sizes.removeIf([](const QSizeF &size) { return size.isEmpty(); });
    const Arrangement arrangement = arrangeRows(sizes, width.value_or(0), m_horizontalSpacing, m_verticalSpacing);
    return {arrangement.width, arrangement.height};
}

void WrappingHStack::addItem(QLayoutItem *item) { m_items.append(item); }

int WrappingHStack::count() const { return int(m_items.size()); }

// Gives null past the end, which is how Qt's loops over a layout know to stop.
QLayoutItem *WrappingHStack::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *WrappingHStack::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations WrappingHStack::expandingDirections() const { return {}; }

bool WrappingHStack::hasHeightForWidth() const { return true; }

int WrappingHStack::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const double inner = width - margins.left() - margins.right();
    // Rounded up so that a fraction of a pixel is not cut off the last row.
    return int(std::ceil(sizeThatFits(inner).height())) + margins.top() + margins.bottom();
}

QSize WrappingHStack::minimumSize() const
{
    // The narrowest it can go is its widest item alone on a row.
    QSize size;
    for (const QSizeF &item : itemSizes())
        size = size.expandedTo(item.toSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingHStack::sizeHint() const
{
    // No width passes an infinite limit, so the preferred size is all items on one row.
    const QSizeF oneRow = sizeThatFits(std::numeric_limits<double>::infinity());
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(oneRow.width())), int(std::ceil(oneRow.height())))
           + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrappingHStack::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem *> shown;
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Both lists skip hidden items together, so a row's index fits either.
        shown.append(item);
        sizes.append(QSizeF(item->sizeHint()));
    }
    const Arrangement arrangement = arrangeRows(sizes, inner.width(), m_horizontalSpacing, m_verticalSpacing);
    double y = inner.top();
    for (const Row &row : arrangement.rows) {
        double x = inner.left();
        for (const qsizetype index : row.items) {
            const QSizeF size = sizes.at(index);
            // Each position is rounded from the exact running sum, so errors do not add up: from
            // 0, items 10 wide with spacing 2.5 start at 0, 13 and 25.
            shown.at(index)->setGeometry(QRect(QPoint(int(std::lround(x)), int(std::lround(y))), size.toSize()));
            x += size.width() + m_horizontalSpacing;
        }
        y += row.height + m_verticalSpacing;
    }
}
