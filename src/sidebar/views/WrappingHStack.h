#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <optional>

// A layout that places its items left to right at their ideal sizes and starts a new row when
// the next item would pass the available width; rows stack top to bottom, each as tall as its
// tallest item, with items sharing the row's top edge. An item wider than the width sits alone
// on its row and reaches past the edge; nothing is squeezed or wrapped inside an item.
class WrappingHStack : public QLayout
{
public:
    // One row: the indexes of its items, its width (items plus spacing between them) and its
    // height (the tallest item).
    struct Row {
        QList<qsizetype> items;
        double width = 0;
        double height = 0;
    };
    struct Arrangement {
        QList<Row> rows;
        double width = 0;   // the widest row
        double height = 0;  // the rows plus spacing between them
    };

    WrappingHStack(double horizontalSpacing, double verticalSpacing, QWidget *parent = nullptr);
    ~WrappingHStack() override;

    double horizontalSpacing() const { return m_horizontalSpacing; }
    double verticalSpacing() const { return m_verticalSpacing; }
    void setSpacings(double horizontal, double vertical);

    // The row breaking both measuring and placing use. A limit below one point counts as one.
    static Arrangement arrangeRows(const QList<QSizeF> &sizes, double widthLimit, double horizontalSpacing,
                                   double verticalSpacing);
    // The size the items need within a width (margins not included); no width means each item
    // on a row of its own. The width reported is the widest row, not the width offered.
    QSizeF sizeThatFits(std::optional<double> width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> itemSizes() const;

    double m_horizontalSpacing;
    double m_verticalSpacing;
    QList<QLayoutItem *> m_items;
};
