#pragma once

#include "app/CommandPaletteRows.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>

// The palette's list of rows: each row a symbol on a small plate, the title, the second line
// (cut in the middle) and the kind at the trailing edge; the selected row filled with the
// accent. It paints only the rows in view. The pointer entering a row and a click on a row are
// reported; which row is selected and where the list scrolls are up to the palette.
class CommandPaletteList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CommandPaletteList(QWidget *parent = nullptr);

    void setRows(const CommandPaletteRows &rows);
    const CommandPaletteRows &rows() const { return m_rows; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    void setAccent(const QColor &accent);

    // Scrolls so that the row is the top one (as far as the list can scroll).
    void scrollRowToTop(int index);
    // The first row whose top edge is in view.
    int topVisibleRow() const;
    // The row's rectangle in the viewport's coordinates.
    QRect rowRect(int index) const;
    int rowAt(const QPoint &viewportPoint) const;

signals:
    void rowHovered(int index);
    void rowClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollRange();
    void paintRow(QPainter &painter, int index, const QRect &rect) const;

    CommandPaletteRows m_rows;
    int m_selected = 0;
    int m_hovered = -1;
    QColor m_accent;
};
