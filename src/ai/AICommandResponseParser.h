#pragma once

#include "ai/AICommandAssistantError.h"
#include "ai/AICommandSuggestion.h"

#include <QList>
#include <QString>

#include <optional>

// Turns the provider's whole reply into one or two suggestions. The reply must hold one JSON
// object {"candidates": [{"command": text, "explanation": text}, ...]}, possibly wrapped in
// prose or a code fence. Blank, multi-line and repeated commands are skipped; explanations are
// cut to 600 characters (as the reader counts them) or replaced by a fallback text.
namespace AICommandResponseParser {

constexpr int maximumSuggestions = 2;
constexpr qsizetype maximumExplanationCharacters = 600;

// Nothing (and `invalidSuggestions` in `error`) when no usable suggestion is in the reply.
std::optional<QList<AICommandSuggestion>> parse(const QString &reply, AICommandAssistantError *error = nullptr);
// The span from the first "{" to the last "}" of the trimmed reply, else the trimmed reply.
QString extractJSONObject(const QString &reply);

}  // namespace AICommandResponseParser
