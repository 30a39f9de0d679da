#include "settings/views/ShortcutRecorderRow.h"

#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"
#include "settings/views/SettingsLabel.h"

#include <QHBoxLayout>

ShortcutRecorderRow::ShortcutRecorderRow(const QString &title, TerminalPreferences &preferences,
                                         std::function<QString()> read, std::function<void(const QString &)> write,
                                         QWidget *parent)
    : QWidget(parent)
    , m_read(std::move(read))
    , m_recorder(new TerminalKeyShortcutRecorder)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SettingsLabel(title, TextStyle::subheadline, preferences));
    row->addStretch(1);
    m_recorder->setFixedSize(150, 26);
    m_recorder->setAccessibleName(title);
    row->addWidget(m_recorder);
    connect(m_recorder, &TerminalKeyShortcutRecorder::storageValueEdited, this,
            [write = std::move(write)](const QString &text) { write(text); });
    for (const auto changed : {&TerminalPreferences::appShortcutOverridesChanged,
                               &TerminalPreferences::lineStartShortcutChanged, &TerminalPreferences::lineEndShortcutChanged})
        connect(&preferences, changed, this, &ShortcutRecorderRow::refresh);
    refresh();
}

void ShortcutRecorderRow::refresh()
{
    const QString text = m_read();
    if (text != m_recorder->storageValue())
        m_recorder->setStorageValue(text);
}
