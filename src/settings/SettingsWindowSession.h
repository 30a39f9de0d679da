#pragma once

#include <QObject>
#include <QString>

class TerminalPreferences;

// The settings window's draft state, which outlives closing and reopening the window: the AI
// API key being typed on the AI page and that page's status line (already localized).
class SettingsWindowSession : public QObject
{
    Q_OBJECT

public:
    explicit SettingsWindowSession(QObject *parent = nullptr);

    QString aiAPIKeyDraft() const { return m_aiAPIKeyDraft; }
    void setAiAPIKeyDraft(const QString &draft);
    QString aiStatusMessage() const { return m_aiStatusMessage; }
    void setAiStatusMessage(const QString &message);

    // Stores the trimmed draft as the current AI provider's key. True when nothing remains to
    // be stored: a blank draft stores nothing and changes nothing; a stored key empties the
    // draft and says so in the status line. A failed store keeps the draft, says so, and
    // answers false.
    bool commitAPIKeyDraft(TerminalPreferences &preferences);

signals:
    void aiAPIKeyDraftChanged(const QString &draft);
    void aiStatusMessageChanged(const QString &message);

private:
    QString m_aiAPIKeyDraft;
    QString m_aiStatusMessage;
};
