/*
 * Builds a row of checkable tool buttons in an exclusive group, where a button's group id is also
 * its index in m_values. A click is turned from id to value and emitted, while choosing from code
 * sets the button directly and emits nothing. Either way the toggle restyles the row, as does a
 * palette change of the control itself.
 */
#include "preferences/views/SegmentedControl.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked follows clicks, not setChecked(), which keeps setCurrentValue() silent. Clicking
    // the segment already chosen emits its value again.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { emit valueChosen(m_values.value(id)); });
    connect(m_group, &QButtonGroup::buttonToggled, this, &SegmentedControl::applyStyle);
}

void SegmentedControl::applyStyle()
{
    // The chosen segment is drawn in the selection colours, as a segmented picker shows it;
    // the others take the control's own palette.
    for (QAbstractButton *button : m_group->buttons()) {
        if (!button->isChecked()) {
            // A default palette drops the earlier highlight, so the button inherits its colours
            // again.
            button->setPalette(QPalette());
            continue;
        }
        QPalette chosen = palette();
        chosen.setColor(QPalette::Button, chosen.color(QPalette::Highlight));
        chosen.setColor(QPalette::ButtonText, chosen.color(QPalette::HighlightedText));
        button->setPalette(chosen);
    }
}

void SegmentedControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chosen button holds a copy of the old colours and has to be rebuilt from the new
    // palette.
    if (event->type() == QEvent::PaletteChange)
        applyStyle();
}

void SegmentedControl::addSegment(const QString &title, const QVariant &value)
{
    auto *button = new QToolButton;
    button->setText(title);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The id is taken before the value is appended, so both get the same index: 0 for the first
    // segment, 1 for the second.
    m_group->addButton(button, int(m_values.size()));
    m_values.append(value);
    m_row->addWidget(button);
}

int SegmentedControl::count() const { return int(m_values.size()); }

QToolButton *SegmentedControl::segment(int index) const { return qobject_cast<QToolButton *>(m_group->button(index)); }

QVariant SegmentedControl::currentValue() const
{
    const int id = m_group->checkedId();
    return id < 0 ? QVariant() : m_values.value(id);
}

void SegmentedControl::setCurrentValue(const QVariant &value)
{
    // When two segments share a value, the first one is chosen.
    const qsizetype index = m_values.indexOf(value);
    if (index < 0) {
        // An exclusive group keeps one button checked; lift that for a moment to clear it.
        m_group->setExclusive(false);
        for (QAbstractButton *button : m_group->buttons())
            button->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    m_group->button(int(index))->setChecked(true);
}
