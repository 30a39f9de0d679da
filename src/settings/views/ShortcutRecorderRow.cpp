/*
 * Ties a recorder button to two callbacks, so the row keeps no binding itself. An edit leaves
 * through write, and a change announced by the preferences makes the row ask read again, which is
 * how it learns of bindings altered elsewhere. The refusal label follows the recorder's button: a
 * refusal fills and shows it, the end of the recording hides it.
 */
#include "settings/views/ShortcutRecorderRow.h"

#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"
#include "settings/views/SettingsLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ShortcutRecorderRow::ShortcutRecorderRow(const QString &title, TerminalPreferences &preferences,
                                         std::function<QString()> read, std::function<void(const QString &)> write,
                                         QWidget *parent)
    : QWidget(parent)
    , m_read(std::move(read))
    , m_recorder(new TerminalKeyShortcutRecorder)
    , m_refusal(new SettingsLabel(QString(), TextStyle::caption2, preferences, SettingsLabel::Tone::warning))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->addWidget(new SettingsLabel(title, TextStyle::subheadline, preferences));
    row->addStretch(1);
    m_recorder->setFixedSize(150, 26);
    m_recorder->setAccessibleName(title);
    row->addWidget(m_recorder);
    column->addLayout(row);
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->hide();
    column->addWidget(m_refusal);
    connect(m_recorder, &TerminalKeyShortcutRecorder::storageValueEdited, this,
            [write = std::move(write)](const QString &text) { write(text); });
    TerminalKeyShortcutRecorderButton *button = m_recorder->button();
    connect(button, &TerminalKeyShortcutRecorderButton::refused, this, [this](const QString &reason) {
        m_refusal->setText(reason);
        m_refusal->show();
    });
    connect(button, &TerminalKeyShortcutRecorderButton::recordingEnded, m_refusal, &QWidget::hide);
    // The loop can list the signals because they are member pointers of one type; a change to the
    // overrides, the line start or the line end reaches this row whichever of them it shows.
    for (const auto changed : {&TerminalPreferences::appShortcutOverridesChanged,
                               &TerminalPreferences::lineStartShortcutChanged, &TerminalPreferences::lineEndShortcutChanged})
        connect(&preferences, changed, this, &ShortcutRecorderRow::refresh);
    refresh();
}

void ShortcutRecorderRow::refresh()
{
    // After an edit made in this row the recorder may already hold the text, and the comparison
    // then spares it a second setting.
    const QString text = m_read();
    if (text != m_recorder->storageValue())
        m_recorder->setStorageValue(text);
}
