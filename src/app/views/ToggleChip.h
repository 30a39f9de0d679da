#pragma once

#include <QCheckBox>

// A small checkbox switch of the command inspector: its label on one line, cut at the end
// when narrow (the whole text in its tooltip), in the second caption size.
class ToggleChip : public QCheckBox
{
    Q_OBJECT

public:
    explicit ToggleChip(const QString &text, QWidget *parent = nullptr);

    QString fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};
