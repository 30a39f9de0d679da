#pragma once

#include <QListView>

// A list of rows drawn by a delegate that lies in a panel scrolling around it: as tall as its
// rows (the subclass sets the height), transparent over the panel's card, reached with Tab
// and left alone by a click, and brought into the panel's view row by row from the keyboard.
class DrawnRowListView : public QListView
{
    Q_OBJECT

public:
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    explicit DrawnRowListView(QWidget *parent = nullptr);
};
