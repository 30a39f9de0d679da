#include "intelligence/RunbookMarkdownExporter.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace DiagnosticBlocks;
namespace Exporter = RunbookMarkdownExporter;

TerminalCommandBlock command(const QString &text, std::optional<QString> directory = std::nullopt)
{
    return finished(text, 0, {}, 1, directory);
}

TerminalCommandBlock overSsh(const QString &text, const QString &target)
{
    TerminalCommandBlock block = command(text);
    TerminalExecutionContext context;
    context.targetKind = TerminalExecutionTargetKind::ssh;
    context.targetName = target;
    block.executionContext = context;
    return block;
}

QString script(const QList<TerminalCommandBlock> &blocks, bool redact = false, bool parameterize = false,
               bool confirm = false, RunbookReplayVariableOverrides overrides = {})
{
    return Exporter::replayScript(blocks, redact, parameterize, confirm, overrides);
}

TEST(ReplayScript, NothingToReplayIsEmpty)
{
    EXPECT_EQ(script({}), QString());
    EXPECT_EQ(script({command(QStringLiteral(" \n ")), command(QString())}), QString());
}

TEST(ReplayScript, PlainCommandsInOrder)
{
    EXPECT_EQ(script({command(QStringLiteral("  make test \n"))}), QStringLiteral("set -euo pipefail\nmake test\n"));
    EXPECT_EQ(script({command(QStringLiteral("for f in *; do\n  echo \"$f\"\ndone")), command(QStringLiteral("ls"))}),
              QStringLiteral("set -euo pipefail\nfor f in *; do\n  echo \"$f\"\ndone\nls\n"));
    EXPECT_EQ(script({command(QStringLiteral("export PASSWORD=hunter2")), command(QStringLiteral("--token abc"))}, true),
              QStringLiteral("set -euo pipefail\nexport PASSWORD=[REDACTED]\n--token [REDACTED]\n"));
}

TEST(ReplayScript, HomeBecomesTheVariableOnlyAsWholePathComponents)
{
    const QString home = QDir::homePath();
    const QString text = script({command(QStringLiteral("cp %1/a.txt %1 %1x %1.bak /srv%1/b").arg(home))}, false, true);
    EXPECT_EQ(text, QStringLiteral("set -euo pipefail\n# shellcheck disable=SC2034\nRUNBOOK_HOME=\"${RUNBOOK_HOME:-$HOME}\"\n"
                                   "cp \"${RUNBOOK_HOME}\"/a.txt \"${RUNBOOK_HOME}\" %1x %1.bak /srv%1/b\n")
                        .arg(home));
}

TEST(ReplayScript, OverridesAreTrimmedExpandedAndQuoted)
{
    RunbookReplayVariableOverrides overrides{QStringLiteral("  ~/it's here  "), QStringLiteral(" ~/work ")};
    const RunbookReplayVariables variables = Exporter::replayVariables({}, overrides);
    EXPECT_EQ(variables.homePath, QDir::homePath() + QStringLiteral("/it's here"));
    EXPECT_FALSE(variables.homeUsesShellDefault);
    EXPECT_EQ(variables.workingDirectory, QDir::homePath() + QStringLiteral("/work"));
    EXPECT_EQ(variables.shownHome(), variables.homePath);
    const QString text = script({command(QStringLiteral("make -C %1/work/app").arg(QDir::homePath()))}, false, true, false,
                                overrides);
    EXPECT_EQ(text, QStringLiteral("set -euo pipefail\n# shellcheck disable=SC2034\n"
                                   "RUNBOOK_HOME=${RUNBOOK_HOME:-'%1/it'\\''s here'}\n"
                                   "RUNBOOK_WORKDIR=${RUNBOOK_WORKDIR:-'%1/work'}\ncd \"${RUNBOOK_WORKDIR}\"\n"
                                   "make -C \"${RUNBOOK_WORKDIR}\"/app\n")
                        .arg(QDir::homePath()));
}

TEST(ReplayScript, WorkingDirectoryComesFromTheFirstAbsoluteOne)
{
    const QList<TerminalCommandBlock> blocks{command(QStringLiteral("a")), command(QStringLiteral("b"), QStringLiteral("  ")),
                                             command(QStringLiteral("c"), QStringLiteral("rel/dir")),
                                             command(QStringLiteral("d"), QStringLiteral(" /srv/app ")),
                                             command(QStringLiteral("e"), QStringLiteral("/other"))};
    EXPECT_EQ(Exporter::replayVariables(blocks, {}).workingDirectory, QStringLiteral("/srv/app"));
    EXPECT_FALSE(Exporter::replayVariables({command(QStringLiteral("a"), QStringLiteral("x"))}, {}).workingDirectory);
}

TEST(ReplayScript, ConfirmedStepsAreQuotedForRunStep)
{
    const QString text = script({command(QStringLiteral("echo 'it''s'")), command(QStringLiteral("echo \"$HOME\""))}, false,
                                false, true);
    EXPECT_EQ(text, QStringLiteral("set -euo pipefail\n\n"
                                   "run_step() {\n"
                                   "  local command=\"$1\"\n"
                                   "  printf '\\n$ %s\\n' \"$command\"\n"
                                   "  read -r -p \"Run this command? [y/N] \" reply\n"
                                   "  case \"$reply\" in\n"
                                   "    [yY]|[yY][eE][sS]) eval \"$command\" ;;\n"
                                   "    *) printf 'Skipped.\\n' ;;\n"
                                   "  esac\n"
                                   "}\n\n"
                                   "run_step 'echo '\\''it'\\'''\\''s'\\'''\n"
                                   "# shellcheck disable=SC2016\n"
                                   "run_step 'echo \"$HOME\"'\n"));
}

TEST(ReplayScript, SshCommandsAreCommentedUnderANoteNamingTheHost)
{
    const QString text = script({command(QStringLiteral("ls")), overSsh(QStringLiteral("sudo systemctl restart web"), QStringLiteral("prod\x1b[31m-db")),
                                 overSsh(QStringLiteral("tail -n 5 /var/log/a\n/var/log/b"), QStringLiteral("prod\x1b[31m-db")),
                                 command(QStringLiteral("pwd"))},
                                false, false, true);
    EXPECT_TRUE(text.contains(QStringLiteral("run_step 'ls'\n# Ran over SSH on prod [31m-db; not replayed here:\n"
                                             "# sudo systemctl restart web\n# tail -n 5 /var/log/a\n# /var/log/b\n"
                                             "run_step 'pwd'\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("run_step 'sudo")));
}

// The scripts pass bash's own syntax check and shellcheck in every form.
TEST(ReplayScript, PassesBashAndShellcheck)
{
    const QString shellcheck = QStandardPaths::findExecutable(QStringLiteral("shellcheck"));
    if (shellcheck.isEmpty())
        GTEST_SKIP() << "shellcheck is not installed (scripts/install-deps installs it)";
    QTemporaryDir dir;
    const QList<TerminalCommandBlock> blocks{
        command(QStringLiteral("cd %1/src && make").arg(QDir::homePath()), QStringLiteral("/srv/app")),
        command(QStringLiteral("grep -rn 'TODO' . | head -n 3")), command(QStringLiteral("echo \"it's $USER\"")),
        finished(QStringLiteral("test -e missing.txt"), 1, {}, 1), overSsh(QStringLiteral("uptime"), QStringLiteral("db"))};
    int variant = 0;
    for (const bool parameterize : {false, true}) {
        for (const bool confirm : {false, true}) {
            const QString path = dir.filePath(QStringLiteral("replay%1.sh").arg(variant++));
            ASSERT_TRUE(Exporter::writeFile(path, script(blocks, true, parameterize, confirm)));
            QProcess bash;
            bash.start(QStringLiteral("bash"), {QStringLiteral("-n"), path});
            ASSERT_TRUE(bash.waitForFinished(30000));
            EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
            QProcess check;
            check.start(shellcheck, {QStringLiteral("--shell=bash"), path});
            ASSERT_TRUE(check.waitForFinished(60000));
            EXPECT_EQ(check.exitCode(), 0) << parameterize << confirm << check.readAllStandardOutput().toStdString();
        }
    }
}

// A step that failed when it was recorded stops the replayed script there (bash runs it), unless
// the replaying user asks it to go on; asking or not, the other steps run as before.
TEST(ReplayScript, GoesOnPastARecordedFailureOnlyWhenAsked)
{
    for (const bool confirm : {false, true}) {
        for (const bool keepGoing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "confirm " << confirm << ", keep going " << keepGoing);
            QTemporaryDir folder;
            const QList<TerminalCommandBlock> blocks{
                command(QStringLiteral("touch before.txt")), finished(QStringLiteral("test -e missing.txt"), 1, {}, 1),
                command(QStringLiteral("touch after.txt"))};
            const QString text = script(blocks, false, false, confirm);
            EXPECT_TRUE(text.contains(QStringLiteral("# Failed when recorded (exit 1).\n"))) << text.toStdString();
            const QString path = folder.filePath(QStringLiteral("replay.sh"));
            ASSERT_TRUE(Exporter::writeFile(path, text));
            QProcess bash;
            bash.setWorkingDirectory(folder.path());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("RUNBOOK_KEEP_GOING"));
            if (keepGoing)
                environment.insert(QStringLiteral("RUNBOOK_KEEP_GOING"), QStringLiteral("1"));
            bash.setProcessEnvironment(environment);
            bash.setProcessChannelMode(QProcess::MergedChannels);
            bash.start(QStringLiteral("bash"), {path});
            ASSERT_TRUE(bash.waitForStarted());
            bash.write("y\ny\ny\n");
            bash.closeWriteChannel();
            ASSERT_TRUE(bash.waitForFinished(60000));
            const QString transcript = QString::fromUtf8(bash.readAll());
            EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("before.txt")))) << transcript.toStdString();
            EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("after.txt"))), keepGoing) << transcript.toStdString();
            EXPECT_EQ(bash.exitCode() == 0, keepGoing) << transcript.toStdString();
        }
    }
}

// A confirmed, parameterised script run on a terminal (under `script`) from another folder:
// the steps run in RUNBOOK_WORKDIR, a "n" answer skips a step, and an SSH step never runs.
TEST(ReplayScript, RunsItsStepsInTheWorkingDirectoryItIsGiven)
{
    const QString scriptTool = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (scriptTool.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed";
    QTemporaryDir recorded;
    QTemporaryDir replayed;
    QTemporaryDir elsewhere;
    const QString home = QDir::homePath();
    const QList<TerminalCommandBlock> blocks{
        command(QStringLiteral("mkdir -p %1/out").arg(recorded.path()), recorded.path()),
        command(QStringLiteral("printf 'it'\\''s here\\n' > out/note.txt"), recorded.path()),
        command(QStringLiteral("touch skipped.txt"), recorded.path()),
        overSsh(QStringLiteral("touch %1/ssh-ran.txt").arg(recorded.path()), QStringLiteral("db")),
        command(QStringLiteral("cp out/note.txt %1/copy.txt").arg(recorded.path()), recorded.path())};
    const QString path = elsewhere.filePath(QStringLiteral("replay.sh"));
    ASSERT_TRUE(Exporter::writeFile(path, script(blocks, true, true, true)));

    QProcess run;
    run.setWorkingDirectory(elsewhere.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUNBOOK_WORKDIR"), replayed.path());
    environment.insert(QStringLiteral("HOME"), home);
    run.setProcessEnvironment(environment);
    run.start(scriptTool, {QStringLiteral("-qec"), QStringLiteral("bash ") + path, QStringLiteral("/dev/null")});
    ASSERT_TRUE(run.waitForStarted());
    run.write("y\ny\nn\ny\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString transcript = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_EQ(run.exitCode(), 0) << transcript.toStdString();
    QFile note(replayed.filePath(QStringLiteral("out/note.txt")));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << transcript.toStdString();
    EXPECT_EQ(note.readAll(), "it's here\n");
    EXPECT_TRUE(QFile::exists(replayed.filePath(QStringLiteral("copy.txt"))));
    EXPECT_FALSE(QFile::exists(replayed.filePath(QStringLiteral("skipped.txt"))));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("skipped.txt"))));
    EXPECT_FALSE(QFile::exists(recorded.filePath(QStringLiteral("out"))));
    EXPECT_FALSE(QFile::exists(recorded.filePath(QStringLiteral("ssh-ran.txt"))));
    EXPECT_TRUE(transcript.contains(QStringLiteral("Skipped.")));
}

}  // namespace
