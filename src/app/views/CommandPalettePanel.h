#pragma once

#include <QWidget>

// The palette's floating panel: the skin's panel colour on a rounded plate with a faint
// border. Clicks on it stay on it (only those beside it close the palette).
class CommandPalettePanel : public QWidget
{
public:
    static constexpr int cornerRadius = 13;

    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
