#pragma once

#include <QProxyStyle>

// The application's style: the platform's own, except that a check box's box is outlined in a
// colour that stands out 3:1 from the panel around it and from the box's own fill, whatever the
// palette. The stock outline is a shade of the panel, which on dark or tinted panels leaves an
// empty box all but invisible.
class VisibleCheckBoxStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
