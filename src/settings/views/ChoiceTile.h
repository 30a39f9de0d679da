#pragma once

#include <QAbstractButton>
#include <QColor>

class QVBoxLayout;

// A selectable tile of the settings grids (skins, icons): a rounded rectangle (radius 8) in a
// background colour, with a one-point border inside its edge, accent-tinted while selected,
// and a column of content; a click chooses it.
class ChoiceTile : public QAbstractButton
{
    Q_OBJECT

public:
    struct Colors {
        QColor background;
        QColor overlay;  // laid over the background while selected, when valid
        QColor border;
    };

    explicit ChoiceTile(int minimumHeight, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }

protected:
    QVBoxLayout *column() const { return m_column; }
    void setSelected(bool selected);
    void setColors(const Colors &colors);
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    Colors m_colors;
    bool m_selected = false;
};
