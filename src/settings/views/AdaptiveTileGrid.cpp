/*
 * Lays its tiles out row by row and rebuilds the grid when a tile is added or a resize changes the
 * column count.
 */
#include "settings/views/AdaptiveTileGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

AdaptiveTileGrid::AdaptiveTileGrid(int minimumColumnWidth, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_minimumColumnWidth(minimumColumnWidth)
    , m_spacing(spacing)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AdaptiveTileGrid::addTile(QWidget *tile)
{
    m_tiles.append(tile);
    // Before the first resize m_columns is 0, which arrange() would divide by, so at least 1 is
    // passed.
    arrange(std::max(m_columns, 1));
}

int AdaptiveTileGrid::columnsFor(int width) const
{
    // The last column needs no gap after it, hence the added spacing: with minimum 132 and spacing
    // 10, width 416 gives 426 / 142 = 3 columns, and 415 gives 2.
    return std::max(1, (width + m_spacing) / (m_minimumColumnWidth + m_spacing));
}

void AdaptiveTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width());
    if (columns != m_columns)
        arrange(columns);
}

void AdaptiveTileGrid::arrange(int columns)
{
    for (QWidget *tile : m_tiles)
        m_grid->removeWidget(tile);
    // Going from 4 columns to 3 must reset the stretch of column 3, or the empty column would keep
    // its share of the width.
    for (int column = 0; column < std::max(columns, m_columns); ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    m_columns = columns;
    for (qsizetype index = 0; index < m_tiles.size(); ++index)
        m_grid->addWidget(m_tiles.at(index), int(index / columns), int(index % columns));
    updateGeometry();
}
