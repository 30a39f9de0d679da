/*
 * Turns each assistant error into the text L10n holds under its key; a value outside the three
 * cases falls past the switch to an empty string.
 */
#include "ai/AICommandAssistantError.h"

#include "platform/L10n.h"

QString localizedDescription(AICommandAssistantError error)
{
    switch (error) {
    case AICommandAssistantError::missingContext: return L10n::string(QStringLiteral("ai_command.error.missing_context"));
    case AICommandAssistantError::invalidSuggestions:
        return L10n::string(QStringLiteral("ai_command.error.invalid_suggestions"));
    case AICommandAssistantError::targetChanged: return L10n::string(QStringLiteral("ai_command.error.target_changed"));
    }
    return {};
}
