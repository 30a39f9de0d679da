/*
 * Keeps a binding text and the recorder button in step. Text set from outside is parsed and shown
 * on the button; a binding recorded or cleared there comes back through the callback, is stored as
 * text and then emitted.
 */
#include "preferences/views/TerminalKeyShortcutRecorder.h"

#include "platform/L10n.h"

#include <QVBoxLayout>

TerminalKeyShortcutRecorder::TerminalKeyShortcutRecorder(QWidget *parent)
    : QWidget(parent), m_button(new TerminalKeyShortcutRecorderButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setFocusProxy(m_button);
    configure();
}

bool TerminalKeyShortcutRecorder::defaultValidator(const TerminalKeyBinding &binding)
{
    return !binding.isReserved() && !binding.isTerminalKey();
}

void TerminalKeyShortcutRecorder::setStorageValue(const QString &text)
{
    m_storageValue = text;
    configure();
}

void TerminalKeyShortcutRecorder::setValidator(std::function<bool(const TerminalKeyBinding &)> validator)
{
    m_validator = std::move(validator);
    configure();
}

// Runs after each change of text or validator and sets the button up afresh. setBinding() does not
// call the callback, so this emits nothing.
void TerminalKeyShortcutRecorder::configure()
{
    m_button->setBinding(TerminalKeyBinding::parse(m_storageValue));
    m_button->setValidator(m_validator);
    m_button->setOnChange([this](const std::optional<TerminalKeyBinding> &binding) {
        // Stored first, so a slot reading storageValue() gets the new text.
        m_storageValue = binding ? binding->storageValue() : QString();
        emit storageValueEdited(m_storageValue);
    });
    m_button->setToolTip(L10n::string(QStringLiteral("settings.shortcuts.record_help")));
    m_button->setAccessibleName(L10n::string(QStringLiteral("settings.shortcuts.record_accessibility")));
}
