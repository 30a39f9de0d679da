#pragma once

#include <QColor>
#include <QWidget>

// A tab row's status dot: the accent colour while the tab's process runs, a faded grey once it
// has ended, with a small red badge at its top-right corner while the tab has unread attention
// (its red as dark as the row's skin needs).
class TabStatusDot : public QWidget
{
    Q_OBJECT

public:
    // `diameter` 7 and `badgeDiameter` 5 in the full row, 6 and 4 in the compact one.
    TabStatusDot(int diameter, int badgeDiameter, QWidget *parent = nullptr);

    void setDotColor(const QColor &color);
    QColor dotColor() const { return m_dotColor; }
    void setShowsUnreadBadge(bool shows);
    bool showsUnreadBadge() const { return m_showsUnreadBadge; }
    void setBadgeColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const int m_diameter;
    const int m_badgeDiameter;
    QColor m_dotColor;
    QColor m_badgeColor;
    bool m_showsUnreadBadge = false;
};
