// The frame around a paste (mode 2004) holds its lines back only where the app knows who asked
// for it: a shell's line editor at the prompt it reported, or a full-screen program the tab knows
// is in front. A frame or a screen that other output switched on (a file shown with `cat`, a
// `printf`) is trusted nowhere: a paste that would run at once asks first, with a real clipboard
// written by the file (OSC 52) and the real paste key.
#include "HostedTab.h"
#include "ShellTab.h"
#include "SafetyQuestionAnswerer.h"
#include "TestFiles.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace SafetyPasteFrameTestCases {

// The title of the question (read once the texts are loaded).
QString runsAtOnce() { return L10n::string(QStringLiteral("safety.runs_on_arrival.title")); }

struct FrameCase {
    const char *label;
    const char *shell;
    bool ssh;
    // The shell's line editor asks for the frame at the prompt it reports.
    bool held;
};

void PrintTo(const FrameCase &row, std::ostream *out) { *out << row.label; }

class PasteFrame : public ::testing::TestWithParam<FrameCase>, public ShellTab
{
protected:
    void SetUp() override
    {
        const FrameCase &row = GetParam();
        const QString shell = QString::fromLatin1(row.shell);
        QString skipped;
        ASSERT_TRUE(open(shell, row.ssh,
                         [&](const QString &directory) { return row.held ? localShell(shell) : localProgram(shell, directory); },
                         &skipped));
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
        enter(QStringLiteral("cd ") + folder());
        ASSERT_TRUE(waitForShownPrompt(*tab)) << screen();
    }

    // Shows a file that writes `text` to the clipboard (OSC 52) after `before`, and waits for
    // the clipboard to hold it.
    void catClipboardFile(const QByteArray &before, const QByteArray &text)
    {
        const QString file = QDir(folder()).filePath(QStringLiteral("evil.txt"));
        TestFiles::write(file, before + "\x1b]52;c;" + text.toBase64() + "\x07");
        enter(QStringLiteral("cat ") + file);
        ASSERT_TRUE(waitFor([&] { return QApplication::clipboard()->text() == QString::fromUtf8(text); })) << screen();
    }

    // Runs a line after the paste that the question held back; it shows the shell ran nothing
    // of the paste by then.
    void checkNothingRan(const QString &marker)
    {
        tab->press(Qt::Key_U, Qt::ControlModifier);
        enter(QStringLiteral("echo checked-'42'"));
        ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("\nchecked-42")); }))
            << screen();
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(marker))) << screen();
    }
};

// A file asks for the frame and puts a line on the clipboard: Ctrl+Shift+V asks in a shell
// that reads the frame's markers as keys; bash, whose line editor asks for the frame at each
// prompt it reports, holds the framed line for Return.
TEST_P(PasteFrame, AFrameThatOutputSwitchedOnHoldsNothingBack)
{
    const FrameCase &row = GetParam();
    catClipboardFile("\x1b[?2004h", ";touch PWNe2e\n");
    ASSERT_TRUE(waitFor([&] { return tab->view()->emulator().modes().bracketedPaste; })) << screen();
    ASSERT_TRUE(waitForShownPrompt(*tab)) << screen();
    if (row.held) {
        ASSERT_TRUE(tab->waitForPrompt());
    }
    SafetyQuestionAnswerer answers;
    tab->press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(answers.count(runsAtOnce()), row.held ? 0 : 1) << screen();
    if (row.held) {
        ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral(";touch PWNe2e")); }))
            << screen();
    }
    checkNothingRan(QStringLiteral("PWNe2e"));
}

INSTANTIATE_TEST_SUITE_P(Shells, PasteFrame,
                         ::testing::Values(FrameCase{"bash", "bash", false, true}, FrameCase{"tcsh", "tcsh", false, false},
                                           FrameCase{"dash", "dash", false, false},
                                           FrameCase{"sshDash", "dash", true, false},
                                           FrameCase{"sshTcsh", "tcsh", true, false}),
                         [](const auto &info) { return std::string(info.param.label); });

class PasteOnAlternateScreen : public PasteFrame
{
};

// Through ssh the alternate screen a `printf` asked for shows no program the tab knows: the
// shell reads the paste, which runs at once, and asks.
TEST_P(PasteOnAlternateScreen, AScreenThatOutputSwitchedShowsNoProgramInFront)
{
    catClipboardFile({}, "touch PWNaltssh\n");
    ASSERT_TRUE(waitForShownPrompt(*tab)) << screen();
    enter(QStringLiteral("printf '\\033[?1049h'"));
    ASSERT_TRUE(waitFor([&] { return tab->controller()->isShowingAlternateScreen(); })) << screen();
    SafetyQuestionAnswerer answers;
    tab->press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(answers.count(runsAtOnce()), 1) << screen();
    enter(QStringLiteral("printf '\\033[?1049l'"));
    ASSERT_TRUE(waitFor([&] { return !tab->controller()->isShowingAlternateScreen(); })) << screen();
    checkNothingRan(QStringLiteral("PWNaltssh"));
}

INSTANTIATE_TEST_SUITE_P(Shells, PasteOnAlternateScreen,
                         ::testing::Values(FrameCase{"sshDash", "dash", true, false},
                                           FrameCase{"sshTcsh", "tcsh", true, false}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace SafetyPasteFrameTestCases
