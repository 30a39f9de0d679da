#pragma once

#include <QUuid>
#include <QWidget>

class QToolButton;
class SettingsCodeBox;
class TerminalPreferences;

// A block of monospaced text shown verbatim with a copy button in its top-trailing corner.
// A copy puts the text on the clipboard and shows "Copied" with a check mark for 1.6 s after
// the latest press; an earlier press's reset does nothing once a later press replaced it.
class SettingsCodeBlock : public QWidget
{
    Q_OBJECT

public:
    static constexpr int confirmationMilliseconds = 1600;

    SettingsCodeBlock(const QString &text, TerminalPreferences &preferences, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool isShowingCopied() const { return m_copied; }
    QToolButton *copyButton() const { return m_button; }

    void copyToPasteboard();

private:
    void resetCopiedState(const QUuid &token);
    void applyState();

    TerminalPreferences &m_preferences;
    QString m_text;
    bool m_copied = false;
    QUuid m_copyResetToken = QUuid::createUuid();
    SettingsCodeBox *m_box;
    QToolButton *m_button;
};
