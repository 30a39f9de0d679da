/*
 * Puts a title label over a line edit and passes the user's edits on as its own signal, while text
 * set by the owner goes in silently.
 */
#include "settings/views/SettingsTextFieldRow.h"

#include "settings/views/SettingsLabel.h"

#include <QLineEdit>
#include <QVBoxLayout>

SettingsTextFieldRow::SettingsTextFieldRow(const QString &title, const QString &placeholder,
                                           TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SettingsLabel(title, TextStyle::subheadline, preferences, SettingsLabel::Tone::primary, QFont::Medium));
    m_field->setPlaceholderText(placeholder);
    // The label above isn't tied to the field, so assistive tools get the title from here.
    m_field->setAccessibleName(title);
    column->addWidget(m_field);
    // QLineEdit emits textEdited for user edits but not for setText, so a value set back by the
    // owner isn't reported again.
    connect(m_field, &QLineEdit::textEdited, this, &SettingsTextFieldRow::textEdited);
}

QString SettingsTextFieldRow::text() const { return m_field->text(); }

void SettingsTextFieldRow::setText(const QString &text)
{
    if (m_field->text() != text)
        m_field->setText(text);
}
