#pragma once

#include <QLabel>
#include <QPalette>

// A symbol drawn in one colour role of the label's palette, drawn again whenever the palette
// changes: a sheet takes its window's skin only as it is first shown, after its content is made.
class RoleSymbolLabel : public QLabel
{
    Q_OBJECT

public:
    RoleSymbolLabel(const QString &symbolName, QPalette::ColorRole role, int size, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintSymbol();

    QString m_symbolName;
    QPalette::ColorRole m_role;
    int m_size;
};
