#pragma once

#include "records/TerminalCommandBlock.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <optional>

// What a command block of a live shell must end up as.
struct ExpectedBlock {
    QString command;
    TerminalCommandLifecycleState state;
    std::optional<qint32> exitCode;
};

// The blocks match the list in order; every one was started by the shell's own report.
inline void expectBlocks(const QList<TerminalCommandBlock> &blocks, const QList<ExpectedBlock> &expected)
{
    ASSERT_EQ(blocks.size(), expected.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(blocks.at(i).command.toStdString());
        EXPECT_EQ(blocks.at(i).command, expected.at(i).command);
        EXPECT_EQ(blocks.at(i).lifecycleState(), expected.at(i).state);
        EXPECT_EQ(blocks.at(i).exitCode, expected.at(i).exitCode);
        EXPECT_EQ(blocks.at(i).commandStartSource, TerminalCommandStartSource::shellIntegration);
    }
}
