/*
 * Stacks a small title above a code box that is limited to a fixed number of lines.
 */
#include "settings/views/SettingsCodeRow.h"

#include "settings/views/SettingsCodeBox.h"
#include "settings/views/SettingsLabel.h"

#include <QVBoxLayout>

SettingsCodeRow::SettingsCodeRow(const QString &title, const QString &value, TerminalPreferences &preferences,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new SettingsLabel(title, TextStyle::caption, preferences, SettingsLabel::Tone::secondary, QFont::Medium));
    auto *box = new SettingsCodeBox(value, preferences, maximumLines);
    box->setContentsMargins(8, 8, 8, 8);
    // The label belongs to the box; the row keeps only a pointer to it, valid as long as the box
    // lives.
    m_value = box->label();
    column->addWidget(box);
}
