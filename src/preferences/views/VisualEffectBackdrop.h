#pragma once

#include "preferences/GlassMaterial.h"
#include "preferences/TerminalVisualSkin.h"

#include <QColor>
#include <QWidget>

// The glass behind a window's content: the material's tint laid over what lies behind the
// window. In a see-through window (a compositing desktop) the tint keeps its alpha and replaces
// whatever the window drew beneath it, as glass blending behind the window does, so two glass
// layers never add up; in an opaque window the tint is drawn opaque. It takes no clicks.
class VisualEffectBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit VisualEffectBackdrop(QWidget *parent = nullptr);

    // The colour of a material over a skin (opaque; the glass opacity is laid on it): the
    // terminal's own background under the window, darker for a HUD, lighter for a menu, the
    // sidebar's colour, and a touch of the accent full screen. Without blur, the tint is what
    // tells the materials apart.
    static QColor materialTint(TerminalVisualSkin skin, GlassMaterial material);

    // The material's colour; its alpha is the glass opacity.
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint = Qt::transparent;
};
