#pragma once

#include <QToolButton>

// A plain button that shows one symbol in a 28 by 28 frame, with its title as hover help and
// accessible name.
class IconButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int side = 28;

    IconButton(const QString &symbolName, const QString &title, QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    // Redraws the symbol in this colour (the skin's text colour, say).
    void setSymbolColor(const QColor &color);

private:
    QString m_symbolName;
};
