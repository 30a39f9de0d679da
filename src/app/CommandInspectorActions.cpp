// Actions of CommandInspectorModel: copies, staging, runbook export, the notice line.

#include "app/CommandInspectorModel.h"

#include "intelligence/RunbookMarkdownExporter.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QTimer>

void CommandInspectorModel::copyToPasteboard(const QString &text, const QString &noticeKey)
{
    if (text.isEmpty())
        return;
    if (m_pasteboard)
        m_pasteboard(text);
    showCopiedMessage(L10n::string(noticeKey));
}

void CommandInspectorModel::showCopiedMessage(const QString &text)
{
    m_copiedMessage = text;
    const int generation = ++m_copiedMessageGeneration;
    emit stateChanged();
    // Only the latest notice clears the line; an older one's timer finds a newer generation.
    // Precise: a coarse timer may end a notice up to 5 % early.
    QTimer::singleShot(noticeMilliseconds, Qt::PreciseTimer, this, [this, generation] {
        if (generation != m_copiedMessageGeneration)
            return;
        m_copiedMessage.clear();
        emit stateChanged();
    });
}

void CommandInspectorModel::copyCommand(const TerminalCommandBlock &block)
{
    // As the card shows it: masked while the switch is on, as recorded while it is off.
    copyToPasteboard(cardContent(block).displayCommand, QStringLiteral("command_inspector.copied_command"));
}

void CommandInspectorModel::copyOutput(const TerminalCommandBlock &block)
{
    const CommandBlockCardContent card = cardContent(block);
    const bool masked = m_redact && card.hasSensitiveOutput;
    copyToPasteboard(card.displayOutput, masked ? QStringLiteral("command_inspector.copied_redacted_output")
                                                : QStringLiteral("command_inspector.copied_output"));
}

void CommandInspectorModel::copyOutputSummary(const TerminalCommandBlock &block)
{
    copyToPasteboard(outputSummaryText(block), QStringLiteral("command_inspector.copied_output_summary"));
}

void CommandInspectorModel::copyAIContext(const TerminalCommandBlock &block)
{
    if (!m_preferences)
        return;
    const QStringList lines{
        QStringLiteral("Provider: ") + m_preferences->aiProviderDisplayName(),
        QStringLiteral("Model: ") + m_preferences->aiModel(),
        QStringLiteral("Base URL: ") + m_preferences->aiBaseURL(),
        QString(),
        aiContext(block),
    };
    // Masked as a whole: a base address may carry a password, and the context is masked
    // already (masking twice changes nothing).
    copyToPasteboard(RunbookSensitiveRedactor::redact(lines.join(QLatin1Char('\n'))),
                     QStringLiteral("command_inspector.copied_ai_context"));
}

void CommandInspectorModel::explainBlock(const TerminalCommandBlock &block)
{
    if (m_preferences)
        m_explainPanel.explainBlock(block, aiContext(block), *m_preferences);
}

void CommandInspectorModel::stageCommand(const TerminalCommandBlock &block)
{
    TerminalSession *tab = selectedSession();
    if (!tab)
        return;
    // Typed for the user: never a control character the line editor would act on (a line
    // break would run the command instead of staging it), and never into a running command or
    // a full-screen program, which would take the text as its own input; where no shell
    // reported its prompt, only once the user said so.
    const QString command = block.command;
    const QPointer<CommandInspectorModel> self(this);
    const std::optional<TerminalTypingRefusal> refusal = tab->typeForUser(command);
    if (!self)
        return;
    showCopiedMessage(refusal ? localizedDescription(*refusal) : L10n::string(QStringLiteral("runbook.command_staged")));
}

void CommandInspectorModel::copyHistorySnippet()
{
    if (const std::optional<TerminalHistorySearchResult> result = historySearchResult())
        copyToPasteboard(result->snippet, QStringLiteral("command_inspector.copied_history"));
}

void CommandInspectorModel::copyRunbook()
{
    if (!selectedSession())
        return;
    copyToPasteboard(runbookMarkdown(), QStringLiteral("runbook.copied"));
}

void CommandInspectorModel::copyReplayScript()
{
    copyToPasteboard(replayScript(), QStringLiteral("runbook.replay_copied"));
}

void CommandInspectorModel::resetReplayVariables()
{
    setRunbookHomePath(QString());
    setRunbookWorkingDirectory(QString());
}

bool CommandInspectorModel::saveRunbook(const QString &path)
{
    const QString markdown = runbookMarkdown();
    if (markdown.isEmpty())
        return false;
    QString error;
    if (RunbookMarkdownExporter::writeFile(path, markdown, &error)) {
        showCopiedMessage(L10n::string(QStringLiteral("runbook.saved")));
        return true;
    }
    // The failure stays until the next notice replaces it.
    m_copiedMessage = L10n::format(QStringLiteral("runbook.save_failed"), error);
    ++m_copiedMessageGeneration;
    emit stateChanged();
    return false;
}
