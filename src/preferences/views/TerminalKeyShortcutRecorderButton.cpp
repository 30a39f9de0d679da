/*
 * Runs a recording that starts with beginRecording(), which makes the button an event filter on
 * the whole application, and stops with endRecording(), which removes it. In between,
 * eventFilter() swallows the keys and hands presses to handleKeyPress(), where a press clears,
 * cancels, is ignored, is refused or becomes the binding. Refused presses and lone modifiers leave
 * the recording on. m_recording ties this together: it blocks a second start and keeps the prompt
 * from being overwritten.
 */
#include "preferences/views/TerminalKeyShortcutRecorderButton.h"

#include "platform/KeyMapping.h"
#include "platform/L10n.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>

TerminalKeyShortcutRecorderButton::TerminalKeyShortcutRecorderButton(QWidget *parent)
    : QPushButton(parent), m_validator([](const TerminalKeyBinding &) { return true; })
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QApplication::font().pointSizeF());
    font.setWeight(QFont::Medium);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &TerminalKeyShortcutRecorderButton::beginRecording);
    refreshTitle();
}

void TerminalKeyShortcutRecorderButton::setBinding(const std::optional<TerminalKeyBinding> &binding)
{
    m_binding = binding;
    refreshTitle();
}

void TerminalKeyShortcutRecorderButton::setOnChange(std::function<void(const std::optional<TerminalKeyBinding> &)> onChange)
{
    m_onChange = std::move(onChange);
}

// Needs a callable function: handleKeyPress() calls it without the emptiness check that m_onChange
// gets.
void TerminalKeyShortcutRecorderButton::setValidator(std::function<bool(const TerminalKeyBinding &)> validator)
{
    m_validator = std::move(validator);
}

void TerminalKeyShortcutRecorderButton::beginRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    setText(L10n::string(QStringLiteral("settings.shortcuts.recording")));
    // Losing the focus ends a recording, so the button has to hold it first, also when recording
    // was started from code.
    setFocus(Qt::OtherFocusReason);
    qApp->installEventFilter(this);
}

bool TerminalKeyShortcutRecorderButton::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_recording)
        return QPushButton::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override keeps menu and window shortcuts from firing; the key press
        // that follows is recorded.
        event->accept();
        return true;
    case QEvent::KeyPress:
        handleKeyPress(static_cast<const QKeyEvent &>(*event));
        return true;
    // Releases are swallowed during recording; the release of the key that ended it comes after
    // the filter is gone and travels as usual.
    case QEvent::KeyRelease:
        return true;
    default:
        return QPushButton::eventFilter(watched, event);
    }
}

void TerminalKeyShortcutRecorderButton::handleKeyPress(const QKeyEvent &event)
{
    // A key without a code gives an empty optional, which equals none of the codes below and goes
    // on to the later checks.
    const std::optional<quint16> code = KeyMapping::virtualKeyCode(event);
    if (code == KeyMapping::VirtualKey::deleteKey || code == KeyMapping::VirtualKey::forwardDelete) {
        m_binding.reset();
        if (m_onChange)
            m_onChange(std::nullopt);
        endRecording();
        return;
    }
    if (code == KeyMapping::VirtualKey::escape) {
        endRecording();
        return;
    }
    // Lone modifier presses come before the combination itself; they are neither a binding
    // nor a mistake.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return;
    default:
        break;
    }
    const std::optional<TerminalKeyBinding> candidate = TerminalKeyBinding::fromEvent(event);
    // The validator sees only real candidates. After a refusal m_binding is untouched and the next
    // press is tried.
    if (!candidate || !m_validator(*candidate)) {
        refuse(candidate);
        return;
    }
    m_binding = candidate;
    // Recording is still on here, so a setBinding() made inside the callback changes the binding
    // but not the title; endRecording() then shows the binding that is left.
    if (m_onChange)
        m_onChange(m_binding);
    endRecording();
}

QString TerminalKeyShortcutRecorderButton::refusalReason(const std::optional<TerminalKeyBinding> &candidate)
{
    if (!candidate)
        return L10n::string(QStringLiteral("settings.shortcuts.refused.not_a_shortcut"));
    // Tested first, so a binding that is both a terminal key and reserved gets the terminal
    // wording.
    if (candidate->isTerminalKey())
        return L10n::format(QStringLiteral("settings.shortcuts.refused.terminal_key"), candidate->displayString());
    return L10n::format(QStringLiteral("settings.shortcuts.refused.reserved"), candidate->displayString());
}

void TerminalKeyShortcutRecorderButton::refuse(const std::optional<TerminalKeyBinding> &candidate)
{
    QApplication::beep();
    // Stored before the signal, so a slot can already read refusalText().
    m_refusalText = refusalReason(candidate);
    emit refused(m_refusalText);
}

void TerminalKeyShortcutRecorderButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    if (m_recording)
        endRecording();
}

void TerminalKeyShortcutRecorderButton::endRecording()
{
    // Must be lowered before refreshTitle(), which returns early while it is set and would leave
    // the recording prompt on the button.
    m_recording = false;
    m_refusalText.clear();
    qApp->removeEventFilter(this);
    refreshTitle();
    emit recordingEnded();
}

void TerminalKeyShortcutRecorderButton::refreshTitle()
{
    if (m_recording)
        return;
    setText(m_binding ? m_binding->displayString() : L10n::string(QStringLiteral("settings.shortcuts.unassigned")));
}
