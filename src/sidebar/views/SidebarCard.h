#pragma once

#include <QColor>
#include <QWidget>

// A plain rounded plate behind a row of a sidebar section (a profile row, a search bar).
class SidebarCard : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarCard(QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
};
