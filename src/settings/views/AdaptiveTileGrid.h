#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

// Tiles in as many equal columns as fit at `minimumColumnWidth` (at least one), `spacing`
// apart both ways; the columns are worked out again whenever the width changes.
class AdaptiveTileGrid : public QWidget
{
    Q_OBJECT

public:
    AdaptiveTileGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    QList<QWidget *> tiles() const { return m_tiles; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnsFor(int width) const;
    void arrange(int columns);

    int m_minimumColumnWidth;
    int m_spacing;
    int m_columns = 0;
    QGridLayout *m_grid;
    QList<QWidget *> m_tiles;
};
