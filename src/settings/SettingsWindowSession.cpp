/*
 * Holds the typed API key and the status line, and hands the key to the preferences on commit.
 * Both setters ignore an unchanged value, so their signals mean a real change.
 */
#include "settings/SettingsWindowSession.h"

#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"

SettingsWindowSession::SettingsWindowSession(QObject *parent) : QObject(parent) {}

void SettingsWindowSession::setAiAPIKeyDraft(const QString &draft)
{
    if (draft == m_aiAPIKeyDraft)
        return;
    m_aiAPIKeyDraft = draft;
    emit aiAPIKeyDraftChanged(draft);
}

void SettingsWindowSession::setAiStatusMessage(const QString &message)
{
    if (message == m_aiStatusMessage)
        return;
    m_aiStatusMessage = message;
    emit aiStatusMessageChanged(message);
}

bool SettingsWindowSession::commitAPIKeyDraft(TerminalPreferences &preferences)
{
    const QString key = m_aiAPIKeyDraft.trimmed();
    if (key.isEmpty())
        return true;
    // Only the trimmed copy is stored; on failure the draft keeps the text exactly as typed, ready
    // for another try.
    if (!preferences.saveAIAPIKey(key)) {
        setAiStatusMessage(L10n::string(QStringLiteral("settings.ai.api_key.save_failed")));
        return false;
    }
    setAiAPIKeyDraft(QString());
    setAiStatusMessage(L10n::string(QStringLiteral("settings.ai.api_key.save_success")));
    return true;
}
