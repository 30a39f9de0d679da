#pragma once

#include <QWidget>

class QLineEdit;
class TerminalPreferences;

// A labelled one-line text field. Every keystroke reports the whole text (`textEdited`);
// the owner writes it where it belongs and sets changed values back with setText.
class SettingsTextFieldRow : public QWidget
{
    Q_OBJECT

public:
    SettingsTextFieldRow(const QString &title, const QString &placeholder, TerminalPreferences &preferences,
                         QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QString text() const;
    // Shows the text unless the field already holds it (the cursor stays where it is).
    void setText(const QString &text);

signals:
    void textEdited(const QString &text);

private:
    QLineEdit *m_field;
};
