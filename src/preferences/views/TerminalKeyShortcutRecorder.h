#pragma once

#include "preferences/views/TerminalKeyShortcutRecorderButton.h"

#include <QWidget>

// The recorder button bound to a binding text: it shows the text's binding (a text that does
// not parse shows as unassigned and stays as stored) and reports each recorded or cleared
// binding as its canonical text, "" when cleared. The owner hands the text to the settings'
// assignment operations and sets the resulting text back.
class TerminalKeyShortcutRecorder : public QWidget
{
    Q_OBJECT

public:
    explicit TerminalKeyShortcutRecorder(QWidget *parent = nullptr);

    // Refuses the bindings the system or the application keeps for itself, and the keys
    // programs in the terminal read.
    static bool defaultValidator(const TerminalKeyBinding &binding);

    QString storageValue() const { return m_storageValue; }
    void setStorageValue(const QString &text);
    void setValidator(std::function<bool(const TerminalKeyBinding &)> validator);
    TerminalKeyShortcutRecorderButton *button() const { return m_button; }

signals:
    void storageValueEdited(const QString &text);

private:
    void configure();

    TerminalKeyShortcutRecorderButton *m_button;
    QString m_storageValue;
    std::function<bool(const TerminalKeyBinding &)> m_validator = &defaultValidator;
};
