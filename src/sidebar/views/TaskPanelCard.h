#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QWidget>

class QPainter;
class QVBoxLayout;

// The plate the task panel draws its cards and rows on: the skin's control fill in a rounded
// rectangle (corner radius 8) with a one-point hairline border, as wide as its column. Its
// content is a column with the given inner margin.
class TaskPanelCard : public QWidget
{
    Q_OBJECT

public:
    TaskPanelCard(TerminalVisualSkin skin, int margin, int spacing, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    void setSkin(TerminalVisualSkin skin);

    // The plate itself, for rows a list draws without a widget.
    static void paintPlate(QPainter &painter, const QRect &rect, TerminalVisualSkin skin);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalVisualSkin m_skin;
    QVBoxLayout *m_column = nullptr;
};
