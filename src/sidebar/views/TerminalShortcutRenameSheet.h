#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The small sheet that renames one shortcut: its name in a field, Cancel and Save. Save (the
// default button, so Return presses it) stays off while the name is blank; it hands the name
// on as typed, and the owner closes the sheet.
class TerminalShortcutRenameSheet : public QDialog
{
    Q_OBJECT

public:
    TerminalShortcutRenameSheet(const QString &title, std::function<void()> onCancel,
                                std::function<void(const QString &)> onSave, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void reject() override;

private:
    std::function<void()> m_onCancel;
    std::function<void(const QString &)> m_onSave;
    QLineEdit *m_field = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
