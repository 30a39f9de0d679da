#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small indeterminate progress indicator: an arc turning while the widget is shown.
class AIActivityIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit AIActivityIndicator(int side, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    int m_angle = 0;
    QTimer m_timer;
};
