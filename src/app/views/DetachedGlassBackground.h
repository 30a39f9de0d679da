#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QWidget>

// The tinted background of a detached panel: the skin's background colour at the glass
// opacity the settings give, seen around the terminal and through the panel where a compositor
// makes the window translucent.
class DetachedGlassBackground : public QWidget
{
    Q_OBJECT

public:
    explicit DetachedGlassBackground(TerminalVisualSkin skin, double opacity, QWidget *parent = nullptr);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    void setSkin(TerminalVisualSkin skin);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalVisualSkin m_skin;
    double m_opacity;
};
