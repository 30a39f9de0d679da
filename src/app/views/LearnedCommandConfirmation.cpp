/*
 * Rates the command's text first and opens the dialog only when the rating calls for it, so the
 * caller gets a single yes or no either way.
 */
#include "app/views/LearnedCommandConfirmation.h"

#include "intelligence/LearnedCommandRecord.h"
#include "platform/L10n.h"
#include "records/TerminalCommandRiskAnalyzer.h"
#include "sidebar/views/SidebarConfirmation.h"

namespace LearnedCommandConfirmation {

bool ask(QWidget *parent, const LearnedCommandRecord &record)
{
    // Only the read-only level skips the question; every other level asks, including one added
    // later.
    if (TerminalCommandRiskAnalyzer::analyze(record.command).level == TerminalCommandRiskLevel::readOnly)
        return true;
    return SidebarConfirmation::ask(
        parent, L10n::string(QStringLiteral("learned_command.confirm.title")),
        L10n::format(QStringLiteral("learned_command.confirm.message"), record.shownCommand(),
                     record.context.summaryText()),
        L10n::string(QStringLiteral("learned_command.confirm.action")), SidebarConfirmation::Consequence::destructive);
}

}  // namespace LearnedCommandConfirmation
