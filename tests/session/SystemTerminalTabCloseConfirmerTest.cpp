/*
 * Checks when closing a tab asks the user, what the alert shows and what the answer leaves in the
 * stored defaults. The alert is modal and holds up the test until it is answered, so each
 * answering timer is started before confirmClose is called and does its work from the alert's own
 * event loop. The session runs on a fake host whose running flag decides whether there is anything
 * to ask about.
 */
#include "session/views/SystemTerminalTabCloseConfirmer.h"

#include "SessionTestDoubles.h"
#include "SessionTestPrinters.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the next alert the way a user would, and notes what it showed.
class AlertAnswerer
{
public:
    AlertAnswerer(bool tickDoNotAsk, bool chooseClose)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, tickDoNotAsk, chooseClose] {
            // Until an alert is up there is no modal widget, and the timer simply tries again 10
            // ms later.
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!alert)
                return;
            // Stopped before the click, so one answerer handles a single alert.
            m_timer.stop();
            asked = true;
            text = alert->text();
            informativeText = alert->informativeText();
            // The message box has no getter for this label's format, so the label is found by its
            // text.
            for (const QLabel *label : alert->findChildren<QLabel *>()) {
                if (label->text() == informativeText)
                    informativeIsPlain = label->textFormat() == Qt::PlainText;
            }
            for (QAbstractButton *button : alert->buttons())
                buttons << button->text();
            alert->checkBox()->setChecked(tickDoNotAsk);
            // Index 0 closes and index 1 cancels, the order that the first test pins.
            alert->buttons().at(chooseClose ? 0 : 1)->click();
        });
        m_timer.start();
    }

    bool asked = false;
    QString text;
    QString informativeText;
    bool informativeIsPlain = false;
    QStringList buttons;

private:
    QTimer m_timer;
};

// Members are built in declaration order: the defaults need the folder's path and the confirmer
// needs the defaults. Each test gets a new folder, so a stored choice does not carry over.
class CloseConfirmation : public ::testing::Test
{
protected:
    CloseConfirmation()
    {
        hosted.session.setTitle(QStringLiteral("zsh"));
        hosted.fakeHost().running = true;
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    SystemTerminalTabCloseConfirmer confirmer{defaults};
    // The markup in the directory name shows up as literal text only if the alert treats it as
    // plain.
    HostedSession hosted{TerminalLaunchConfiguration::localShell(QStringLiteral("/srv/<b>app"))};
};

TEST_F(CloseConfirmation, AsksBeforeClosingARunningTab)
{
    AlertAnswerer answer(false, true);
    EXPECT_TRUE(confirmer.confirmClose(hosted.session));
    ASSERT_TRUE(answer.asked);
    EXPECT_EQ(answer.text, QStringLiteral("Close this tab?"));
    EXPECT_EQ(answer.informativeText, QStringLiteral("A process is still running in “<b>app”. Closing the tab ends it."));
    EXPECT_TRUE(answer.informativeIsPlain);
    EXPECT_EQ(answer.buttons, (QStringList{"Close Tab", "Cancel"}));
    EXPECT_FALSE(defaults.contains(SystemTerminalTabCloseConfirmer::skipKey));
}

TEST_F(CloseConfirmation, CancelKeepsTheTabAndStoresNothing)
{
    // The box is ticked but the answer is Cancel, so the tick must not be stored.
    AlertAnswerer answer(true, false);
    EXPECT_FALSE(confirmer.confirmClose(hosted.session));
    EXPECT_TRUE(answer.asked);
    EXPECT_FALSE(defaults.contains(SystemTerminalTabCloseConfirmer::skipKey));
}

TEST_F(CloseConfirmation, ReturnAloneKeepsTheTab)
{
    QTimer press;
    press.setInterval(10);
    bool asked = false;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Waits for visibility as well, so that the key press goes to an alert already on screen.
        if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); alert && alert->isVisible()) {
            press.stop();
            asked = true;
            QTest::keyClick(alert, Qt::Key_Return);
        }
    });
    press.start();
    EXPECT_FALSE(confirmer.confirmClose(hosted.session));
    EXPECT_TRUE(asked);
}

TEST_F(CloseConfirmation, DoNotAskAgainIsRemembered)
{
    {
        // The inner scope destroys this answerer before the second one starts.
        AlertAnswerer answer(true, true);
        EXPECT_TRUE(confirmer.confirmClose(hosted.session));
        EXPECT_TRUE(answer.asked);
    }
    EXPECT_EQ(defaults.boolValue(SystemTerminalTabCloseConfirmer::skipKey), true);
    // This one would cancel, so an unexpected alert fails both checks below.
    AlertAnswerer later(false, false);
    EXPECT_TRUE(confirmer.confirmClose(hosted.session));
    EXPECT_FALSE(later.asked);
}

TEST_F(CloseConfirmation, TabsWithoutARunningProcessCloseWithoutAsking)
{
    AlertAnswerer answer(false, false);
    TerminalSession neverStarted(2);
    EXPECT_TRUE(confirmer.confirmClose(neverStarted));
    hosted.host->running = false;
    EXPECT_TRUE(confirmer.confirmClose(hosted.session));
    EXPECT_FALSE(answer.asked);
}

}  // namespace
