// The replay script of RunbookMarkdownExporter: a tab's commands as a bash script.

#include "intelligence/RunbookMarkdownExporter.h"

#include "text/RunbookSensitiveRedactor.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

#include <pwd.h>

namespace RunbookMarkdownExporter {
namespace {

// "~" and "~/x" name the current user's home, "~ana/x" that user's; anything else stays.
QString tildeExpanded(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    const passwd *entry = ::getpwnam(user.toLocal8Bit().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) + rest : path;
}

// Single quotes around the text, each single quote inside written as '\''.
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool isPathNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')
           || c == QLatin1Char('~');
}

// note: path-boundaries. A directory stands for its variable only as whole path components:
// "/home/ana/src" and "/home/ana" do, "/home/anatoly" and "/srv/home/ana" do not.
QString replacedAsPath(const QString &text, const QString &path, const QString &with)
{
    if (path.isEmpty())
        return text;
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        if (at < copied)
            continue;
        const qsizetype end = at + path.size();
        const bool startsComponent =
            at == 0 || (!isPathNameCharacter(text.at(at - 1)) && text.at(at - 1) != QLatin1Char('/'));
        const bool endsComponent = end == text.size() || !isPathNameCharacter(text.at(end)) || path.endsWith(QLatin1Char('/'));
        if (!startsComponent || !endsComponent)
            continue;
        out += QStringView(text).sliced(copied, at - copied);
        out += with;
        copied = end;
    }
    out += QStringView(text).sliced(copied);
    return out;
}

// The place an SSH block ran, for the note in front of its commented lines: the profile's
// name, else the host; control characters cannot reach the script.
std::optional<QString> sshTarget(const TerminalCommandBlock &block)
{
    if (!block.executionContext || block.executionContext->targetKind != TerminalExecutionTargetKind::ssh)
        return std::nullopt;
    QString name = block.executionContext->displayTargetName();
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return name.simplified();
}

QStringList commented(const QString &command)
{
    QStringList lines;
    for (const QString &line : command.split(QLatin1Char('\n')))
        lines << QStringLiteral("# ") + line;
    return lines;
}

const QStringList confirmationFunction{
    QStringLiteral("run_step() {"),
    QStringLiteral("  local command=\"$1\""),
    QStringLiteral("  printf '\\n$ %s\\n' \"$command\""),
    QStringLiteral("  read -r -p \"Run this command? [y/N] \" reply"),
    QStringLiteral("  case \"$reply\" in"),
    QStringLiteral("    [yY]|[yY][eE][sS]) eval \"$command\" ;;"),
    QStringLiteral("    *) printf 'Skipped.\\n' ;;"),
    QStringLiteral("  esac"),
    QStringLiteral("}"),
};

struct Step {
    QString command;
    std::optional<QString> sshTarget;
    // The exit status of a run that failed when it was recorded.
    std::optional<int> recordedFailure;
};

}  // namespace

RunbookReplayVariables replayVariables(const QList<TerminalCommandBlock> &blocks,
                                       const RunbookReplayVariableOverrides &overrides)
{
    RunbookReplayVariables variables;
    const QString home = overrides.homePath.trimmed();
    variables.homeUsesShellDefault = home.isEmpty();
    variables.homePath = home.isEmpty() ? QDir::homePath() : tildeExpanded(home);
    const QString directory = overrides.workingDirectory.trimmed();
    if (!directory.isEmpty()) {
        variables.workingDirectory = tildeExpanded(directory);
        return variables;
    }
    for (const TerminalCommandBlock &block : blocks) {
        const QString candidate = block.workingDirectory.value_or(QString()).trimmed();
        if (candidate.startsWith(QLatin1Char('/'))) {
            variables.workingDirectory = candidate;
            break;
        }
    }
    return variables;
}

QString replayScript(const QList<TerminalCommandBlock> &blocks, bool redactSensitiveData, bool parameterizeReplayScript,
                     bool confirmReplaySteps, const RunbookReplayVariableOverrides &overrides)
{
    const RunbookReplayVariables variables = replayVariables(blocks, overrides);
    const bool hasWorkdir = variables.workingDirectory && !variables.workingDirectory->isEmpty();
    QList<Step> steps;
    for (const TerminalCommandBlock &block : blocks) {
        QString command = block.command.trimmed();
        if (redactSensitiveData)
            command = RunbookSensitiveRedactor::redact(command);
        if (parameterizeReplayScript) {
            // The working directory first, so one inside the home becomes the directory variable.
            if (hasWorkdir)
                command = replacedAsPath(command, *variables.workingDirectory, QStringLiteral("\"${RUNBOOK_WORKDIR}\""));
            // note: quoted-home. Quoted like the working directory: a home with a blank in it
            // must stay one word.
            command = replacedAsPath(command, variables.homePath, QStringLiteral("\"${RUNBOOK_HOME}\""));
        }
        if (!command.isEmpty()) {
            const bool failed = block.exitCode && *block.exitCode != 0;
            steps.append({command, sshTarget(block), failed ? block.exitCode : std::nullopt});
        }
    }
    if (steps.isEmpty())
        return {};

    QStringList lines{QStringLiteral("set -euo pipefail")};
    // note: keep-going. A step that failed when recorded would stop the replay there; the
    // replaying user may ask to go on past failing steps instead.
    const bool anyFailed = std::any_of(steps.cbegin(), steps.cend(),
                                       [](const Step &step) { return step.recordedFailure && !step.sshTarget; });
    if (anyFailed) {
        lines << QStringLiteral("# A step failed when it was recorded. RUNBOOK_KEEP_GOING=1 goes on past a step that fails.")
              << QStringLiteral("if [[ \"${RUNBOOK_KEEP_GOING:-}\" == 1 ]]; then set +e; fi");
    }
    if (parameterizeReplayScript) {
        // The replaying user may not need the home in any step; say that it is meant to be set.
        lines << QStringLiteral("# shellcheck disable=SC2034");
        if (variables.homeUsesShellDefault)
            lines << QStringLiteral("RUNBOOK_HOME=\"${RUNBOOK_HOME:-$HOME}\"");
        else
            lines << QStringLiteral("RUNBOOK_HOME=${RUNBOOK_HOME:-") + quoted(variables.homePath) + QLatin1Char('}');
        if (hasWorkdir) {
            lines << QStringLiteral("RUNBOOK_WORKDIR=${RUNBOOK_WORKDIR:-") + quoted(*variables.workingDirectory)
                         + QLatin1Char('}');
            // note: replay-workdir. The steps run where the variable says, not wherever the
            // script happens to be started.
            lines << QStringLiteral("cd \"${RUNBOOK_WORKDIR}\"");
        }
    }
    if (confirmReplaySteps)
        lines << QString() << confirmationFunction << QString();

    // note: ssh-steps. A command that ran on another host over SSH is never run here: it is
    // written as a comment under a note that names the host.
    std::optional<QString> noted;
    for (const Step &step : std::as_const(steps)) {
        if (step.sshTarget) {
            if (noted != step.sshTarget)
                lines << QStringLiteral("# Ran over SSH on %1; not replayed here:").arg(*step.sshTarget);
            noted = step.sshTarget;
            lines << commented(step.command);
            continue;
        }
        noted.reset();
        if (step.recordedFailure)
            lines << QStringLiteral("# Failed when recorded (exit %1).").arg(*step.recordedFailure);
        if (!confirmReplaySteps) {
            lines << step.command;
            continue;
        }
        // The step is a quoted text until run_step evals it.
        if (step.command.contains(QLatin1Char('$')) || step.command.contains(QLatin1Char('`')))
            lines << QStringLiteral("# shellcheck disable=SC2016");
        lines << QStringLiteral("run_step ") + quoted(step.command);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace RunbookMarkdownExporter
