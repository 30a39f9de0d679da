#pragma once

#include <QAbstractButton>

class QHBoxLayout;

// A button whose face is a row of ordinary widgets (a symbol, a name, a second line): the
// whole rectangle, empty space included, reacts to a click. The face's widgets keep their own
// help tooltips; the clicks they do not take themselves reach the button.
class SidebarRowButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SidebarRowButton(QWidget *parent = nullptr);

    QHBoxLayout *rowLayout() const { return m_row; }
    // Adds a widget to the face.
    void addToFace(QWidget *widget, int stretch = 0, Qt::Alignment alignment = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
};
