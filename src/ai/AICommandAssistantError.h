#pragma once

#include <QString>

// The AI command assistant's own failures, each with its localized message.
enum class AICommandAssistantError { missingContext, invalidSuggestions, targetChanged };

QString localizedDescription(AICommandAssistantError error);
