#include "sidebar/views/DrawnRowListView.h"

#include <QScrollArea>

DrawnRowListView::DrawnRowListView(QWidget *parent)
    : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Like the rows' buttons it stands for: Tab reaches it, a click leaves the keys where they are.
    setFocusPolicy(Qt::TabFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel's card shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    for (const auto role : {QPalette::Window, QPalette::Base})
        clear.setColor(role, Qt::transparent);
    setPalette(clear);
}

void DrawnRowListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QListView::scrollTo(index, hint);
    // The list is as tall as its rows: what scrolls is the panel around it.
    for (QWidget *outer = parentWidget(); outer; outer = outer->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(outer);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QRect rect = visualRect(index);
        const QPoint center = viewport()->mapTo(area->widget(), rect.center());
        area->ensureVisible(center.x(), center.y(), 0, rect.height() / 2 + 1);
        return;
    }
}
