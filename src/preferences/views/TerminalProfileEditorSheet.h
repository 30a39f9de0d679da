#pragma once

#include "preferences/TerminalProfileEditorForm.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class SegmentedControl;

// The sheet in which the user creates or edits one local shell profile. It edits a working
// copy (TerminalProfileEditorForm) and never talks to the store: Save hands the finished
// profile to `onSave`, Cancel (or Escape, or closing the sheet) calls `onCancel`; the
// presenter stores the profile and closes the sheet. The sidebar's profiles section and the
// settings window both present it.
class TerminalProfileEditorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 560;

    TerminalProfileEditorSheet(const TerminalProfile &profile, std::function<void()> onCancel,
                               std::function<void(const TerminalProfile &)> onSave, QWidget *parent = nullptr);

    const TerminalProfileEditorForm &form() const { return m_form; }

    // The controls, for tests that drive them as a person would.
    QLineEdit *nameField() const { return m_name; }
    SegmentedControl *shellPicker() const { return m_shell; }
    QLineEdit *customShellPathField() const { return m_customShellPath; }
    QComboBox *promptPicker() const { return m_prompt; }
    QPlainTextEdit *customPromptEditor() const { return m_customPrompt; }
    QLineEdit *workingDirectoryField() const { return m_workingDirectory; }
    QPlainTextEdit *environmentEditor() const { return m_environment; }
    QPlainTextEdit *startupEditor() const { return m_startup; }
    QCheckBox *makeDefaultBox() const { return m_makeDefault; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool showsCustomShellPath() const;
    bool showsCustomPrompt() const;

    void save();
    // Escape and the window's close button cancel.
    void reject() override;

private:
    QWidget *makeForm();
    void refresh();

    TerminalProfileEditorForm m_form;
    std::function<void()> m_onCancel;
    std::function<void(const TerminalProfile &)> m_onSave;

    QLineEdit *m_name = nullptr;
    SegmentedControl *m_shell = nullptr;
    QWidget *m_customShellGroup = nullptr;
    QLineEdit *m_customShellPath = nullptr;
    QComboBox *m_prompt = nullptr;
    QWidget *m_customPromptGroup = nullptr;
    QPlainTextEdit *m_customPrompt = nullptr;
    QLineEdit *m_workingDirectory = nullptr;
    QPlainTextEdit *m_environment = nullptr;
    QPlainTextEdit *m_startup = nullptr;
    QCheckBox *m_makeDefault = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
