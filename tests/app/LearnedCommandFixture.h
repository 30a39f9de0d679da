#pragma once

#include "MainWindowFixture.h"

#include "platform/AppPaths.h"

#include <QDir>

// The whole application without learned commands from the tests before, and a way to have
// the first tab learn a command as if its shell had reported running it.
class LearnedCommandFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        QDir(AppPaths::applicationSupport()).removeRecursively();
        MainWindowFixture::SetUp();
    }

    // The command as learned in the first tab after three successful runs there (in
    // `directory` when given).
    LearnedCommandRecord learn(const QString &command, std::optional<QString> directory = {})
    {
        TerminalSession *tab = workspace().tabs().first();
        TerminalExecutionContext context = tab->executionContext();
        if (directory)
            context.workingDirectory = directory;
        context.confidence = TerminalExecutionContextConfidence::observed;
        for (int i = 0; i < 3; ++i) {
            TerminalCommandBlock block;
            block.command = command;
            block.startedAt = QDateTime::currentDateTimeUtc().addSecs(-1);
            block.endedAt = QDateTime::currentDateTimeUtc();
            block.exitCode = 0;
            block.commandStartSource = TerminalCommandStartSource::shellIntegration;
            block.completionSource = TerminalCommandCompletionSource::shellIntegration;
            block.executionContext = context;
            workspace().learnFromCompletedBlock(block, *tab);
        }
        for (const LearnedCommandRecord &record : workspace().learnedCommands())
            if (record.command == command)
                return record;
        return {};
    }
};
