#pragma once

#include <QColor>
#include <QWidget>

// A small count with a symbol in one colour on a faint tint of it (a profile's findings or
// forwards); its help tooltip says what was counted.
class SidebarCountBadge : public QWidget
{
    Q_OBJECT

public:
    SidebarCountBadge(qsizetype count, const QString &symbolName, const QColor &color, const QString &help,
                      QWidget *parent = nullptr);

    qsizetype count() const { return m_count; }
    QString symbolName() const { return m_symbolName; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype m_count;
    QString m_symbolName;
    QColor m_color;
};
