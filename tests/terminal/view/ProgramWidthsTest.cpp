// Programs in the tab and the screen count the same cells: bash's line editor moves over emoji
// sequences, flags, marks and wide text and redraws where the screen shows them, a program
// reads the cursor back where it printed, and tmux's picture of its pane is the screen's.
#include "ShellViewFixture.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace terminal;

namespace {

struct WidthCase {
    const char *name;
    QString text;
    int cells;  // as xterm counts them (see tests/terminal/widths/cases.txt)
    // tmux (3.3) joins the emoji after a zero-width joiner into the cell before it, where the
    // C library, the line editors in its pane and xterm give each emoji its own cells.
    bool tmuxCountsAlike = true;
};

void PrintTo(const WidthCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::vector<WidthCase> widthCases = {
    {"a family joined by zero-width joiners", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 6, false},
    {"a thumb with a skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), 4},
    {"a heart with the emoji selector", QStringLiteral("\u2764\uFE0F"), 1},
    {"a flag", QStringLiteral("\U0001F1EF\U0001F1F5"), 2},
    {"a keycap", QStringLiteral("1\uFE0F\u20E3"), 1},
    {"a combining accent", QStringLiteral("e\u0301"), 1},
    {"Hangul jamo", QStringLiteral("\u1100\u1161\u11A8"), 2},
    {"CJK ideographs", QStringLiteral("\u4E2D\u6587"), 4},
};

// Text as an input method commits it: emoji come that way, and the line editor reads them
// as they arrive.
void commit(TerminalView &view, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&view, &event);
}

bool showsRow(ShellFixture &f, const QString &row)
{
    return waitUntil([&] { return f.view.visibleText().split(QLatin1Char('\n')).contains(row); });
}

// Types "echo <text> tail", goes to the start and the end of the line, four to the left, and
// inserts a Y: the line editor redraws "Ytail" where it counts the cells of <text>.
void editAfter(ShellFixture &f, const QString &text)
{
    commit(f.view, QStringLiteral("echo ") + text + QStringLiteral(" tail"));
    QTest::keyClick(&f.view, Qt::Key_Home);
    QTest::keyClick(&f.view, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&f.view, Qt::Key_Left);
    QTest::keyClick(&f.view, 'Y');
}

class ProgramWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ProgramWidths, TheLineEditorAndTheCursorReportAgreeWithTheScreen)
{
    const WidthCase &c = GetParam();
    ShellFixture f;
    ASSERT_TRUE(f.started) << f.view.processError().toStdString();
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));

    editAfter(f, c.text);
    EXPECT_TRUE(showsRow(f, QStringLiteral("ready$ echo ") + c.text + QStringLiteral(" Ytail")))
        << f.view.visibleText().toStdString();
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_TRUE(showsRow(f, c.text + QStringLiteral(" Ytail"))) << f.view.visibleText().toStdString();

    // The cursor a program reads back stands right after what it printed (echo is off before
    // the question, so the answer never shows).
    commit(f.view, QStringLiteral("stty -echo; printf '\\r%sX\\033[6n' '") + c.text
                       + QStringLiteral("'; IFS= read -rd R reply; stty echo; echo \" at ${reply#*;}\""));
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_TRUE(showsRow(f, c.text + QStringLiteral("X at ") + QString::number(c.cells + 2)))
        << f.view.visibleText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramWidths, ::testing::ValuesIn(widthCases), [](const auto &info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// tmux in the tab redraws its pane with its own idea of the widths; the screen shows what its
// pane holds, with no stray cells, after output and line editing over every case it counts
// as the C library does.
TEST(ProgramWidthsInTmux, TheScreenShowsWhatTmuxsPaneHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socket = folder.filePath(QStringLiteral("tmux"));
    const QString configuration = folder.filePath(QStringLiteral("tmux.conf"));
    QFile file(configuration);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("set -g status off\n");  // the pane takes the whole screen
    file.close();
    auto tmux = [socket](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("tmux"), QStringList {QStringLiteral("-S"), socket} + arguments);
        process.waitForFinished(20000);
        return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
    };
    // The server outlives the tab's shell: it goes with the test, however the test ends.
    const std::shared_ptr<void> server(nullptr, [tmux](void *) { tmux({QStringLiteral("kill-server")}); });
    ShellFixture f(false);
    const QSize cell = f.view.cellSize();
    // Tall enough to show every case at the end.
    f.view.resize(f.view.size() - f.view.viewport()->size() + QSize(90 * cell.width(), 40 * cell.height()));
    f.start();
    ASSERT_TRUE(f.started) << f.view.processError().toStdString();
    ASSERT_TRUE(f.shows(QStringLiteral("ready$")));
    commit(f.view, QStringLiteral("tmux -S '") + socket + QStringLiteral("' -f '") + configuration
                       + QStringLiteral("' new-session 'PS1=\"in$ \" bash --norc --noprofile'"));
    QTest::keyClick(&f.view, Qt::Key_Return);
    ASSERT_TRUE(showsRow(f, QStringLiteral("in$"))) << f.view.visibleText().toStdString();

    std::vector<WidthCase> cases;
    std::copy_if(widthCases.begin(), widthCases.end(), std::back_inserter(cases),
                 [](const WidthCase &c) { return c.tmuxCountsAlike; });
    for (const WidthCase &c : cases) {
        commit(f.view, QStringLiteral("printf '0123456789\\r%sX\\r\\n' '") + c.text + QStringLiteral("'"));
        QTest::keyClick(&f.view, Qt::Key_Return);
        editAfter(f, c.text);
        QTest::keyClick(&f.view, Qt::Key_Return);
    }
    // A program in the pane reads the cursor back from tmux.
    const WidthCase &asked = cases.front();
    commit(f.view, QStringLiteral("stty -echo; printf '\\r%sX\\033[6n' '") + asked.text
                       + QStringLiteral("'; IFS= read -rd R reply; stty echo; echo \" at ${reply#*;}\""));
    QTest::keyClick(&f.view, Qt::Key_Return);

    // Rows without the blanks at their ends, and without the blank rows below the last.
    auto trimmed = [](QStringList rows) {
        for (QString &row : rows) {
            while (row.endsWith(QLatin1Char(' ')))
                row.chop(1);
        }
        while (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        return rows;
    };
    auto pane = [&] { return trimmed(tmux({QStringLiteral("capture-pane"), QStringLiteral("-p")}).split(QLatin1Char('\n'))); };
    auto screen = [&] { return trimmed(f.view.visibleText().split(QLatin1Char('\n'))); };
    auto history = [&] {
        return trimmed(tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-S"), QStringLiteral("-")})
                           .split(QLatin1Char('\n')));
    };
    const QString answer = asked.text + QStringLiteral("X at ") + QString::number(asked.cells + 2);
    EXPECT_TRUE(waitUntil([&] { return pane().contains(answer) && screen() == pane(); }))
        << "tmux:\n" << pane().join(QLatin1Char('\n')).toStdString() << "\nscreen:\n"
        << screen().join(QLatin1Char('\n')).toStdString();
    for (const WidthCase &c : cases) {
        EXPECT_TRUE(history().contains(c.text + QStringLiteral("X") + QStringLiteral("0123456789").mid(c.cells + 1)))
            << c.name << ": the X stands after the cells the text takes";
        EXPECT_TRUE(history().contains(c.text + QStringLiteral(" Ytail"))) << c.name;
    }
}

}  // namespace
