#pragma once

#include "shortcuts/TerminalShortcutProtectedInput.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The sheet in which all shortcut macros are edited at once as JSON, with a panel that sets
// or clears the passwords of their protected steps (which never appear in the JSON). The
// password panel follows the text being edited and writes to the vault at once; Save hands
// the text to its owner, which replaces the list or gives back why it cannot.
class TerminalShortcutJSONEditorSheet : public QDialog
{
    Q_OBJECT

public:
    // Replaces the list from the text; false with the reason when the text does not read.
    using SaveHandler = std::function<bool(const QString &text, QString *error)>;

    TerminalShortcutJSONEditorSheet(const QString &text, SaveHandler onSave, QWidget *parent = nullptr);

    QString text() const;
    QString errorMessage() const { return m_errorMessage; }
    std::optional<QString> selectedPasswordID() const { return m_selectedPasswordID; }
    QString passwordMessage() const { return m_passwordMessage; }

    // "<macro title>: <step name>": the default account's step number, else the account.
    static QString protectedInputLabel(const TerminalShortcutProtectedInput &input);

    void saveJSON();
    void saveSelectedPassword();
    void clearSelectedPassword();

private:
    QWidget *makeHelpPanel();
    QWidget *makePasswordPanel();
    QList<TerminalShortcutProtectedInput> protectedInputs(bool *readable = nullptr) const;
    std::optional<TerminalShortcutProtectedInput> selectedProtectedInput() const;
    void refreshPasswordSelection();
    void refreshPasswordPanel();
    void selectPassword(const std::optional<QString> &id);
    void updatePasswordMessage();
    void setPasswordMessage(const QString &message);

    SaveHandler m_onSave;
    QString m_errorMessage;
    std::optional<QString> m_selectedPasswordID;
    QString m_passwordMessage;

    QPlainTextEdit *m_editor = nullptr;
    QStackedWidget *m_passwordStates = nullptr;
    QLabel *m_passwordStateLine = nullptr;
    QComboBox *m_passwordPicker = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QCheckBox *m_appendReturn = nullptr;
    QLabel *m_passwordMessageLine = nullptr;
    QLabel *m_errorLine = nullptr;
};
