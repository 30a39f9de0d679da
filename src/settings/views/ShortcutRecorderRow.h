#pragma once

#include <QWidget>

#include <functional>

class SettingsLabel;
class TerminalKeyShortcutRecorder;
class TerminalPreferences;

// One key binding on the shortcut cards: the action's title and the recorder button (150 by
// 26) showing its keys. A recorded or cleared binding goes to `write`, which hands it to the
// settings' assignment; the row shows what `read` gives whenever a binding setting changes,
// so a binding taken from another action shows at once in that action's row. Below them, while
// the recorder waits after refusing a combination, the row says why.
class ShortcutRecorderRow : public QWidget
{
    Q_OBJECT

public:
    ShortcutRecorderRow(const QString &title, TerminalPreferences &preferences, std::function<QString()> read,
                        std::function<void(const QString &)> write, QWidget *parent = nullptr);

    TerminalKeyShortcutRecorder *recorder() const { return m_recorder; }
    SettingsLabel *refusalLabel() const { return m_refusal; }

private:
    void refresh();

    std::function<QString()> m_read;
    TerminalKeyShortcutRecorder *m_recorder;
    SettingsLabel *m_refusal;
};
