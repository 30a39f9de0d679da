/*
 * Builds the runbook as an ordered list of Markdown pieces that markdown() passes by reference
 * from one append helper to the next and joins at the end. The order of those calls is the order
 * of the sections, so moving a call moves its section. The helpers keep no state between calls:
 * the blocks and the masking choice arrive as arguments. Commands, output, summaries and the note
 * are masked as raw text before any Markdown formatting, while labels and status names come from
 * the string table. statusText() serves both the overview list and the section of each command, so
 * the two agree.
 */
#include "intelligence/RunbookMarkdownExporter.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/RunbookMarkdownDiagnostics.h"
#include "intelligence/RunbookTab.h"
#include "platform/AtomicFile.h"
#include "ssh/TerminalEnvironmentKind.h"
#include "text/RunbookMarkdownText.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QRegularExpression>

namespace RunbookMarkdownExporter {
namespace {

using namespace RunbookMarkdownText;

// Callers apply this to the raw text and only then escape, quote or fence it. Formatting first
// could put extra characters inside a secret, and the redactor's patterns would then no longer
// match it.
QString maskedWhen(bool redact, const QString &text) { return redact ? RunbookSensitiveRedactor::redact(text) : text; }

void appendHeader(Lines &l, const RunbookTab &tab, const QList<TerminalCommandBlock> &blocks,
                  const RunbookExportOptions &options, const QDateTime &now)
{
    l.field(L10n::key("runbook.tab"), escaped(tab.tabTitle()));
    // An absent subtitle and an empty one are treated alike: the target line is left out rather
    // than written blank.
    if (const std::optional<QString> subtitle = tab.tabSubtitle(); subtitle && !subtitle->isEmpty())
        l.field(L10n::key("runbook.target"), escaped(*subtitle));
    l.field(L10n::key("runbook.environment"), localizedName(tab.environmentKind()));
    l.field(L10n::key("runbook.generated_at"), time(now));
    l.field(L10n::key("runbook.command_count"), QString::number(blocks.size()));
    // A query of blanks alone counts as no filter, so the line appears only when there is
    // something to show.
    if (const QString query = options.query.trimmed(); !query.isEmpty())
        l.field(L10n::key("runbook.filter_query"), code(query));
    if (options.failuresOnly)
        l.field(L10n::key("runbook.filter_failures"), yesNo(true));
    // Counted whether or not masking is on, so the reader learns what an unmasked copy holds.
    qsizetype sensitive = 0;
    // Adds one for each block whose output tail holds something to mask, so this counts outputs,
    // not secrets: a tail with three tokens in it adds 1, and a secret that stands only in the
    // command adds nothing.
    for (const TerminalCommandBlock &block : blocks)
        sensitive += RunbookSensitiveRedactor::containsSensitiveData(block.outputTail);
    if (sensitive > 0) {
        l.field(L10n::key("runbook.sensitive_outputs"), QString::number(sensitive));
        // Written only beside a count above zero; a runbook without such outputs says nothing
        // about masking here.
        l.field(L10n::key("runbook.redaction"), L10n::string(options.redactSensitiveData ? L10n::key("runbook.redaction_on")
                                                                                       : L10n::key("runbook.redaction_off")));
    }
}

void appendReplay(Lines &l, const QList<TerminalCommandBlock> &blocks, const RunbookExportOptions &options)
{
    l.append(QString());
    l.append(QStringLiteral("## ") + L10n::string(L10n::key("runbook.replay_script")));
    l.append(QString());
    l.field(L10n::key("runbook.parameterized"), yesNo(options.parameterizeReplayScript));
    l.field(L10n::key("runbook.step_confirmation"), yesNo(options.confirmReplaySteps));
    if (options.parameterizeReplayScript) {
        // Resolved from the same blocks and overrides that replayScript() resolves again for
        // itself below, so the values listed here are the ones the script is written with. Change
        // the arguments in both places together.
        const RunbookReplayVariables variables = replayVariables(blocks, options.overrides);
        l.append(QStringLiteral("- RUNBOOK_HOME: ") + code(variables.shownHome()));
        if (variables.workingDirectory)
            l.append(QStringLiteral("- RUNBOOK_WORKDIR: ") + code(*variables.workingDirectory));
    }
    l.append(QString());
    l.append(fenced(QStringLiteral("bash"),
                    replayScript(blocks, options.redactSensitiveData, options.parameterizeReplayScript,
                                 options.confirmReplaySteps, options.overrides)));
}

QString summaryText(const TerminalOutputSummary &summary, bool redact)
{
    QStringList lines;
    // The kinds become one comma-separated line of localized labels. They are table texts, not
    // terminal output, so they are not masked.
    if (!summary.insightKinds.isEmpty()) {
        QStringList labels;
        for (const TerminalOutputInsightKind kind : summary.insightKinds)
            labels << L10n::string(localizationKey(kind));
        lines << L10n::string(L10n::key("runbook.summary_insights")) + QStringLiteral(": ")
                     + labels.join(QStringLiteral(", "));
    }
    // Adds one "label: value" line, and nothing for a missing or empty value. The calls below fix
    // the order of the lines, whatever order the values were found in.
    const auto add = [&](const char *labelKey, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            lines << L10n::string(QLatin1String(labelKey)) + QStringLiteral(": ") + maskedWhen(redact, *value);
    };
    add(L10n::key("runbook.summary_error"), summary.errorLine);
    add(L10n::key("runbook.summary_warning"), summary.warningLine);
    add(L10n::key("runbook.summary_url"), summary.url);
    add(L10n::key("runbook.summary_path"), summary.filePath);
    add(L10n::key("runbook.summary_commit"), summary.commitHash);
    add(L10n::key("runbook.summary_stack"), summary.stackTraceLine);
    return lines.join(QLatin1Char('\n'));
}

// What a reader looks for first: each command with how it ended, in order.
void appendOverview(Lines &l, const QList<TerminalCommandBlock> &blocks, bool redact)
{
    l.append(QString());
    l.append(QStringLiteral("## ") + L10n::string(L10n::key("runbook.commands_overview")));
    l.append(QString());
    QStringList items;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const TerminalCommandBlock &block = blocks.at(i);
        // Masked first, while the line breaks are still there, then every run of white space
        // becomes one blank so that a multi-line command stays on one list line: "cd /srv\n  make"
        // is shown as "cd /srv make".
        const QString command = maskedWhen(redact, block.command).simplified();
        // Numbers start at 1 and follow the list, as the section headings do, so item 3 here is
        // section 3 below. A blank command still gets its item, under the untitled label, which
        // keeps the two in step.
        items << QStringLiteral("%1. ").arg(i + 1)
                     + (command.isEmpty() ? L10n::string(L10n::key("runbook.untitled_command")) : code(command))
                     + QStringLiteral(" — ") + statusText(block);
    }
    // The items go in as one piece joined by single line breaks, so they read as one list.
    l.append(items.join(QLatin1Char('\n')));
}

// note: one-line-heading. A heading ends at its line break, so the lines of a multi-line
// command are joined by blanks there (escaping does so); the fenced block below keeps them.
QString headingText(const TerminalCommandBlock &block, bool redact)
{
    // Trimmed after escaping, since line breaks at either end of the command have become blanks by
    // then.
    const QString text = escaped(maskedWhen(redact, block.command)).trimmed();
    return text.isEmpty() ? L10n::string(L10n::key("runbook.untitled_command")) : text;
}

void appendBlock(Lines &l, qsizetype number, const TerminalCommandBlock &block, bool redact)
{
    // Assessed once, so that the level and the reasons below come from the same result.
    const TerminalCommandRiskProfile risk = block.riskAssessment();
    l.append(QString());
    l.append(QStringLiteral("## %1. ").arg(number) + headingText(block, redact));
    l.append(QString());
    if (block.workingDirectory && !block.workingDirectory->isEmpty())
        l.field(L10n::key("runbook.directory"), code(*block.workingDirectory));
    l.field(L10n::key("runbook.started"), time(block.startedAt));
    // A block without an end time is still running and gets no end line; the duration is likewise
    // written only when the block can give one.
    if (block.endedAt)
        l.field(L10n::key("runbook.ended"), time(*block.endedAt));
    if (const std::optional<qint64> duration = block.durationMilliseconds())
        l.field(L10n::key("runbook.duration"), milliseconds(*duration));
    l.field(L10n::key("runbook.status"), statusText(block));
    l.field(L10n::key("runbook.lifecycle_state"), rawValue(block.lifecycleState()));
    l.field(L10n::key("runbook.command_risk_level"), rawValue(risk.level));
    l.field(L10n::key("runbook.command_risk_reasons"), rawList(risk.reasons));
    if (block.commandStartSource)
        l.field(L10n::key("runbook.command_source"), rawValue(*block.commandStartSource));
    if (block.completionSource)
        l.field(L10n::key("runbook.completion_source"), rawValue(*block.completionSource));
    l.field(L10n::key("runbook.boundary_confidence"), rawValue(block.boundaryConfidence()));
    l.field(L10n::key("runbook.boundary_reasons"), rawList(block.boundaryReasons()));
    l.field(L10n::key("runbook.output_chars"), QString::number(block.outputCharacterCount));
    if (block.outputSummary && !block.outputSummary->isEmpty()) {
        l.append(QString());
        l.append(QStringLiteral("### ") + L10n::string(L10n::key("runbook.output_summary")));
        l.append(fenced(QStringLiteral("text"), summaryText(*block.outputSummary, redact)));
    }
    l.append(QString());
    l.append(QStringLiteral("### ") + L10n::string(L10n::key("runbook.command")));
    // Unlike the overview and the heading, this keeps the command's own line breaks. It is masked
    // but not escaped, because Markdown is not interpreted inside a fence.
    l.append(fenced(QStringLiteral("bash"), maskedWhen(redact, block.command)));
    if (!block.outputTail.isEmpty()) {
        l.append(QString());
        l.append(QStringLiteral("### ") + L10n::string(L10n::key("runbook.output_tail")));
        l.append(fenced(QStringLiteral("text"), maskedWhen(redact, block.outputTail)));
    }
}

}  // namespace

QString markdown(const RunbookTab &tab, const QList<TerminalCommandBlock> &blocks, const RunbookExportOptions &options,
                 const QDateTime &now)
{
    // Without blocks not even the title is written, so callers can tell by the empty text that
    // there is nothing to export.
    if (blocks.isEmpty())
        return {};
    Lines l;
    l.append(QStringLiteral("# ") + L10n::string(L10n::key("runbook.title")));
    l.append(QString());
    appendHeader(l, tab, blocks, options, now);
    // The commands and how they ended come first, then the note, each command's section and
    // the replay script; the diagnosis (its many fields are for tools as much as for people)
    // comes last, under its own heading.
    appendOverview(l, blocks, options.redactSensitiveData);
    // The note goes in masked but not escaped, so Markdown the user typed in it takes effect.
    if (const QString note = options.note.trimmed(); !note.isEmpty()) {
        l.append(QString());
        l.append(QStringLiteral("## ") + L10n::string(L10n::key("runbook.notes")));
        l.append(QString());
        l.append(maskedWhen(options.redactSensitiveData, note));
    }
    for (qsizetype i = 0; i < blocks.size(); ++i)
        appendBlock(l, i + 1, blocks.at(i), options.redactSensitiveData);
    if (options.includeReplayScript)
        appendReplay(l, blocks, options);
    // Collected in a list of its own first, so that the heading is written only when the diagnosis
    // has lines to put under it.
    Lines diagnosis;
    // Masking has to be asked for here, when the diagnostics are built, because append() writes
    // their texts as they are held.
    RunbookMarkdownDiagnostics::append(diagnosis, CommandBlockDiagnostics::fromCommandBlocks(blocks, options.redactSensitiveData));
    if (!diagnosis.isEmpty()) {
        l.append(QString());
        l.append(QStringLiteral("## ") + L10n::string(L10n::key("runbook.diagnosis")));
        l.append(QString());
        l.appendAll(diagnosis);
    }
    return l.text();
}

QString statusText(const TerminalCommandBlock &block)
{
    // The end time is tested before the exit code, so a block that has not ended is running
    // whatever else it holds. One that ended without a code is "done", code 0 is "ok", and another
    // code, such as 127, is shown as a number.
    if (!block.endedAt)
        return L10n::string(L10n::key("command_inspector.status.running"));
    if (!block.exitCode)
        return L10n::string(L10n::key("command_inspector.status.done"));
    if (*block.exitCode == 0)
        return L10n::string(L10n::key("command_inspector.status.ok"));
    return L10n::format(L10n::key("command_inspector.status.exit"), *block.exitCode);
}

QString suggestedFileName(const RunbookTab &tab, const QDateTime &now)
{
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9._-]+"));
    // Each run of characters outside the set becomes a single dash: "Prod: DB #1" turns into
    // "prod-db-1".
    QString slug = tab.tabTitle().toLower().replace(outside, QStringLiteral("-"));
    qsizetype begin = 0;
    qsizetype end = slug.size();
    // Dashes and dots are cut from both ends, underscores are not: "..My Server!" becomes
    // "..my-server-" and then "my-server". A title made only of such characters leaves an empty
    // slug, which selects the fallback stem below.
    const auto isEdge = [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('.'); };
    while (begin < end && isEdge(slug.at(begin)))
        ++begin;
    while (end > begin && isEdge(slug.at(end - 1)))
        --end;
    slug = slug.mid(begin, end - begin);
    const QString stem = slug.isEmpty() ? QStringLiteral("tidewell-runbook") : QStringLiteral("tidewell-") + slug;
    return stem + QLatin1Char('-') + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
           + QStringLiteral(".md");
}

bool writeFile(const QString &path, const QString &text, QString *error)
{
    return AtomicFile::write(path, text.toUtf8(), AtomicFile::privateFileMode, error);
}

}  // namespace RunbookMarkdownExporter
