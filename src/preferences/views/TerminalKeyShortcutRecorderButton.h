#pragma once

#include "preferences/TerminalKeyBinding.h"

#include <QPushButton>

#include <functional>
#include <optional>

// A push button that shows a key binding and, once clicked, records the next key combination
// the user types. While it records it sees every key press of the application first and
// swallows it, so a combination that is already a shortcut elsewhere is recorded instead of
// triggering it. Backspace or Delete clears the binding; Escape or moving the focus away
// gives up; a combination that cannot be a binding, or that the validator refuses, beeps, says
// why and keeps the button waiting.
class TerminalKeyShortcutRecorderButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TerminalKeyShortcutRecorderButton(QWidget *parent = nullptr);

    std::optional<TerminalKeyBinding> binding() const { return m_binding; }
    // Shows the binding (unless recording); does not call onChange.
    void setBinding(const std::optional<TerminalKeyBinding> &binding);
    // Called after the user recorded (a binding) or cleared (nothing) the binding.
    void setOnChange(std::function<void(const std::optional<TerminalKeyBinding> &)> onChange);
    // Decides whether a recorded binding may be taken; every binding by default.
    void setValidator(std::function<bool(const TerminalKeyBinding &)> validator);

    bool isRecordingShortcut() const { return m_recording; }
    void beginRecording();

    // Why the last combination was refused, while the button still records; empty otherwise.
    QString refusalText() const { return m_refusalText; }
    // Words for a refused combination: what it is kept for, or that it cannot be a shortcut.
    static QString refusalReason(const std::optional<TerminalKeyBinding> &candidate);

signals:
    // A combination was refused with a beep; the button keeps recording.
    void refused(const QString &reason);
    void recordingEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void handleKeyPress(const QKeyEvent &event);
    void refuse(const std::optional<TerminalKeyBinding> &candidate);
    void endRecording();
    void refreshTitle();

    std::optional<TerminalKeyBinding> m_binding;
    std::function<void(const std::optional<TerminalKeyBinding> &)> m_onChange;
    std::function<bool(const TerminalKeyBinding &)> m_validator;
    bool m_recording = false;
    QString m_refusalText;
};
