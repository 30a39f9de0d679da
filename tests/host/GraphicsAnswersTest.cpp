// Answers to a program's picture commands reach that program only: once it has ended, what
// is left of its commands is answered to no one, so the shell's command line never gets an
// answer typed into it.
#include "BlockExpectations.h"
#include "HostedTab.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>

#include <chrono>
#include <thread>

namespace {

using Lifecycle = TerminalCommandLifecycleState;

// A picture (id 7) with a second frame, then compositions of it asking for answers, without
// end, reading the answers as they come.
const QByteArray compositionFlood = R"(import os, select, tty
tty.setcbreak(0)
os.write(1, b"\x1b_Ga=t,f=24,s=30,v=30,i=7,q=2;" + b"AAAA" * 900 + b"\x1b\\\x1b_Ga=f,i=7,c=1,q=2\x1b\\")
os.write(1, b"flooding\r\n")
while True:
    os.write(1, b"\x1b_Ga=c,i=7,r=1,c=2,w=29\x1b\\" * 64)
    while select.select([0], [], [], 0)[0]:
        os.read(0, 65536)
)";

// How the program ends before its last command is answered.
enum class Ending {
    cut,          // it ends in the middle of the command
    interrupted,  // Ctrl-C, once it shows "flooding"
    // It ends while the window is busy (this thread takes no events until the shell reads its
    // command line again, after the program and a `touch ~/ended` behind it).
    windowBusy,
};

struct EndCase {
    const char *name;
    const char *command;
    Ending ending;
};

class GraphicsAnswers : public ::testing::TestWithParam<const char *>
{
protected:
    QString shell() const { return QString::fromLatin1(GetParam()); }
};

TEST_P(GraphicsAnswers, NeverReachTheShellOnceTheProgramEnded)
{
    const HomeFile flood(QStringLiteral("composition-flood.py"), compositionFlood);
    const HomeFile ended(QStringLiteral("ended"), {});
    const EndCase cases[] = {
        {"a program ending in the middle of a command",
         R"(python3 -c 'import os; os.write(1, b"\x1b_Ga=c,i=7,r=1,c=2,w=29")')", Ending::cut},
        {"Ctrl-C on a flood of compositions", "python3 ~/composition-flood.py 2>/dev/null", Ending::interrupted},
        {"a query answered once the shell reads its command line",
         R"(python3 -c 'import os; os.write(1, b"\x1b_Ga=q,i=7,s=1,v=1,f=24;AAAA\x1b\\")'; touch ~/ended)",
         Ending::windowBusy},
    };
    for (const EndCase &row : cases) {
        SCOPED_TRACE(row.name);
        HostedTab tab(localShell(shell()));
        ASSERT_TRUE(tab.waitForPrompt());
        QFile::remove(ended.path());
        const int before = tab.completed;
        tab.type(QString::fromLatin1(row.command));
        tab.press(Qt::Key_Return);
        if (row.ending == Ending::interrupted) {
            ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("flooding")); }));
            tab.press(Qt::Key_C, Qt::ControlModifier);
        } else if (row.ending == Ending::windowBusy) {
            const QDeadlineTimer deadline(std::chrono::seconds(30));
            while (!(QFile::exists(ended.path()) && tab.atPrompt()) && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_FALSE(deadline.hasExpired());
        }
        ASSERT_TRUE(waitFor([&] { return tab.completed > before && tab.atPrompt(); }));
        // What the user types next is all the shell reads.
        ASSERT_TRUE(tab.run(QStringLiteral("echo typed-4''2"))) << tab.view()->visibleText().toStdString();
        const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
        ASSERT_FALSE(blocks.isEmpty());
        expectBlocks({blocks.last()}, {{"echo typed-4''2", Lifecycle::succeeded, 0}});
        EXPECT_EQ(blocks.last().outputTail.trimmed(), QStringLiteral("typed-42"));
        EXPECT_FALSE(tab.view()->visibleText().contains(QStringLiteral("Gi="))) << tab.view()->visibleText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, GraphicsAnswers, ::testing::Values("zsh", "bash", "fish"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
