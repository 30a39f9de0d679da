#pragma once

#include <QColor>
#include <QWidget>

// A rounded card the AI views are drawn on: a fill, a one-point border and an optional soft
// shadow below it. The fill stands in for the platform's translucent materials.
class AIRoundedSurface : public QWidget
{
    Q_OBJECT

public:
    explicit AIRoundedSurface(qreal cornerRadius, QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &border);
    // Black at `opacity`, blurred by `blurRadius`, `offset` points down.
    void setShadow(qreal opacity, qreal blurRadius, qreal offset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius;
    QColor m_fill;
    QColor m_border;
};
