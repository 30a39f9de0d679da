// The terminal's cursor leaves nothing behind where it was: after Ctrl-C ends a command and
// after the upload panel closes, a Return at the prompt moves the cursor down, and the cell it
// left shows no cursor any more. Read from the window's own pixels (its backing store), which
// is what the screen shows, with a real bash tab.
#include "MainWindowFixture.h"

#include "app/views/SidebarView.h"
#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/FileTransferSection.h"
#include "sidebar/views/SidebarSectionHeader.h"

#include <QDialog>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

namespace {

class StaleCursorTest;

// What happens before the Return.
struct Case {
    const char *name;
    std::function<void(StaleCursorTest &)> before;
};

class StaleCursorTest : public MainWindowFixture, public ::testing::WithParamInterface<Case>
{
public:
    using MainWindowFixture::app;
    using MainWindowFixture::press;
    using MainWindowFixture::refocus;
    using MainWindowFixture::type;

    void SetUp() override
    {
        // A steady cursor: no blink phase hides it while the pixels are read.
        defaults.setBool(QStringLiteral("terminal.cursorBlink"), false);
        MainWindowFixture::SetUp();
    }

    TerminalSession *tab() const { return workspace().tabs().first(); }
    // The cursor's cell, in the window.
    QRect cursorCell() const
    {
        FocusableTerminalView *view = terminalOf(tab());
        const QRect cell = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return QRect(view->mapTo(window(), cell.topLeft()), cell.size());
    }
    // Whether the window shows a cursor block in the cell: its middle in the caret's colour.
    bool showsCursor(const QRect &cell) const
    {
        const QImage shown = window()->windowHandle()->screen()->grabWindow(window()->winId()).toImage();
        const QColor pixel = shown.pixelColor(cell.left() + 1, cell.center().y());
        const QColor caret = TerminalSkin::terminalCaret(TerminalVisualSkin::seaSalt);
        return std::abs(pixel.red() - caret.red()) < 8 && std::abs(pixel.green() - caret.green()) < 8
               && std::abs(pixel.blue() - caret.blue()) < 8;
    }
};

TEST_P(StaleCursorTest, AReturnLeavesNoCursorBehind)
{
    GetParam().before(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([this] { return atPrompt(tab()); }));
    // The prompt's report can come before the shell has moved the cursor to its end.
    QRect left;
    ASSERT_TRUE(waitFor([&] {
        left = cursorCell();
        return showsCursor(left);
    })) << "the cursor shows at the prompt, with the keys";

    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return cursorCell() != left && atPrompt(tab()) && showsCursor(cursorCell()); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !showsCursor(left); }, 3000)) << "a cursor block stays where the cursor was";
}

INSTANTIATE_TEST_SUITE_P(
    StalePaint, StaleCursorTest,
    ::testing::Values(
        Case{"CtrlCEndsACommand",
             [](StaleCursorTest &test) {
                 test.type(QStringLiteral("sleep 30"));
                 test.press(Qt::Key_Return);
                 // The sleep has the terminal (not the shell that starts it).
                 ASSERT_TRUE(waitFor([&] {
                     terminal::PseudoTerminal &pty = terminalOf(test.tab())->pseudoTerminal();
                     return pty.foregroundProcessGroup() > 0 && pty.foregroundProcessGroup() != pty.processId();
                 }));
                 test.press(Qt::Key_C, Qt::ControlModifier);
             }},
        Case{"TheUploadPanelCloses",
             [](StaleCursorTest &test) {
                 FileTransferSection *section = test.app->contentView()->sidebar()->fileTransferSection();
                 QTest::mouseClick(section->header(), Qt::LeftButton);
                 ASSERT_TRUE(waitFor([&] { return section->isExpanded() && !section->isAnimating() && section->controls(); }));
                 QTest::mouseClick(section->controls()->uploadButton(), Qt::LeftButton);
                 QDialog *panel = section->controls()->openPrompt();
                 ASSERT_TRUE(panel);
                 ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
                 QTest::keyClick(panel, Qt::Key_Escape);
                 ASSERT_TRUE(waitFor([&] { return !section->controls()->openPrompt(); }));
                 test.refocus();
             }}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
