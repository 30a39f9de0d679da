/*
 * Builds a suggestion with a fresh id and a risk rating computed from its command.
 */
#include "ai/AICommandSuggestion.h"

#include "records/TerminalCommandRiskAnalyzer.h"

AICommandSuggestion AICommandSuggestion::make(const QString &command, const QString &explanation)
{
    return {QUuid::createUuid(), command, explanation, TerminalCommandRiskAnalyzer::analyze(command)};
}
