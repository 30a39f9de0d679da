#pragma once

#include <QVariant>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// A row of joined buttons of which at most one is chosen, like a segmented picker. Each
// segment carries a value; no segment is chosen while the value is none of them.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    void addSegment(const QString &title, const QVariant &value);
    int count() const;
    QToolButton *segment(int index) const;

    // The chosen segment's value; invalid while none is chosen.
    QVariant currentValue() const;
    // Chooses the segment with this value, or none when no segment has it. No signal.
    void setCurrentValue(const QVariant &value);

signals:
    // The user chose a segment.
    void valueChosen(const QVariant &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();

    QHBoxLayout *m_row = nullptr;
    QButtonGroup *m_group = nullptr;
    QList<QVariant> m_values;
};
