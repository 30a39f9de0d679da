// The tunnel's views over a tab whose status the test sets: the mask, the inspector and the
// create sheet, offscreen.
#include "SessionTestDoubles.h"

#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "tunnel/SessionTunnelTexts.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"
#include "tunnel/views/SessionTunnelInspectorView.h"
#include "tunnel/views/SessionTunnelMaskContainer.h"
#include "tunnel/views/SessionTunnelMaskView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A host that records the tab's tunnel requests.
class TunnelHost : public FakeHost
{
public:
    using FakeHost::FakeHost;
    // The request is recorded before the answer is given, so a refused start would be counted in
    // started too. With refusal left empty the start is accepted.
    std::optional<SessionTunnelStartError> startSessionTunnel(const SessionTunnelConfiguration &configuration) override
    {
        started.append(configuration);
        return refusal;
    }
    void stopSessionTunnel() override { ++stops; }

    QList<SessionTunnelConfiguration> started;
    std::optional<SessionTunnelStartError> refusal;
    int stops = 0;
};

// Members are built in the order they are declared: the folder before the defaults file inside it,
// and host before tab, so that its null initialiser cannot wipe the pointer the tab's factory
// stores. Destruction runs the other way round, so the tab goes while the preferences still exist.
class SessionTunnelViewsTest : public ::testing::Test
{
protected:
    SessionTunnelViewsTest()
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
        , preferences(defaults)
        , tab(1, {}, [this](TerminalSession &session) {
            auto made = std::make_unique<TunnelHost>(session);
            made->running = true;
            // Ownership leaves with the returned unique_ptr. The raw pointer is for looking at the
            // recorded requests and is valid only as long as that host lives.
            host = made.get();
            return made;
        })
    {
        tab.startProcessIfNeeded();
    }

    // Starts from a complete starting status for the fixture's configuration and changes just the
    // phase. A test that needs a start time, clients, a notice or an error text sets them on the
    // result.
    SessionTunnelStatus status(SessionTunnelPhase phase) const
    {
        SessionTunnelStatus result = SessionTunnelStatus::starting(configuration);
        result.phase = phase;
        return result;
    }

    QTemporaryDir folder;
    UserDefaults defaults;
    TerminalPreferences preferences;
    TunnelHost *host = nullptr;
    TerminalSession tab;
    // The target port comes before the local one: 5432 is the far end, 15432 the port on this
    // machine, which is why the copied local endpoint ends in 15432.
    const SessionTunnelConfiguration configuration{QStringLiteral("db"), QStringLiteral("db.internal"), 5432, 15432};
};

// Walks one container through no status, the three holding phases, a notice, a failure and no
// status again. Mask and mouse transparency have to change together: without a mask, clicks must
// reach the terminal, and with one they must not.
TEST_F(SessionTunnelViewsTest, TheMaskCoversTheTerminalOnlyWhileTheTunnelHoldsIt)
{
    QWidget window;
    window.resize(600, 400);
    // The window owns the container and is a local of the test, so both are gone before the
    // fixture destroys the tab the container was given.
    auto *container = new SessionTunnelMaskContainer(preferences.skin(), &window);
    container->setGeometry(window.rect());
    container->setTab(&tab);
    window.show();
    EXPECT_FALSE(container->mask());
    EXPECT_TRUE(container->testAttribute(Qt::WA_TransparentForMouseEvents));

    for (const SessionTunnelPhase phase : {SessionTunnelPhase::starting, SessionTunnelPhase::running, SessionTunnelPhase::stopping}) {
        tab.setSessionTunnelStatus(status(phase));
        // A fatal check, because the lines after it dereference the mask. The phase name is
        // printed to tell which round of the loop failed.
        ASSERT_TRUE(container->mask()) << rawValue(phase).toStdString();
        EXPECT_EQ(container->mask()->phaseTitle(), L10n::string(SessionTunnelMaskView::phaseTitleKey(phase)));
        EXPECT_FALSE(container->testAttribute(Qt::WA_TransparentForMouseEvents));
        ASSERT_TRUE(QTest::qWaitFor([&] { return container->mask()->isVisible(); }));
        // The mask's geometry is in the container's coordinates, so covering it whole means
        // equality with rect(), here 600 by 400 at the origin.
        EXPECT_EQ(container->mask()->geometry(), container->rect());
        const QLabel *quiet = container->mask()->findChild<QLabel *>(QStringLiteral("sessionTunnelMaskNotice"));
        EXPECT_TRUE(quiet && !quiet->isVisible()) << "no notice without one to give";
    }
    // A stop the remote side has not confirmed yet keeps the mask, which says so.
    SessionTunnelStatus busy = status(SessionTunnelPhase::stopping);
    busy.notice = L10n::string(QStringLiteral("session_tunnel.notice.remote_busy"));
    tab.setSessionTunnelStatus(busy);
    ASSERT_TRUE(container->mask());
    const QLabel *notice = container->mask()->findChild<QLabel *>(QStringLiteral("sessionTunnelMaskNotice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->text(), *busy.notice);
    // A failed tunnel still has a status, yet it no longer holds the terminal: the mask must go
    // although the tab's status is not empty.
    SessionTunnelStatus failed = status(SessionTunnelPhase::failed);
    failed.errorMessage = QStringLiteral("broken");
    tab.setSessionTunnelStatus(failed);
    EXPECT_FALSE(container->mask());
    EXPECT_TRUE(container->testAttribute(Qt::WA_TransparentForMouseEvents));
    tab.setSessionTunnelStatus(std::nullopt);
    EXPECT_FALSE(container->mask());
}

// Hours appear from 3600 seconds on and are not folded into days: 360000 seconds are 100 hours and
// read 100:00:00. A start five seconds ahead of now, as after a clock change, counts as zero.
TEST(SessionTunnelTexts, UptimeAndByteCounts)
{
    // A fixed moment is passed as now, so the expected texts do not depend on the clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    const std::pair<qint64, const char *> uptimes[] = {{0, "00:00"},       {59, "00:59"},       {60, "01:00"},
                                                       {3599, "59:59"},    {3600, "01:00:00"}, {360000, "100:00:00"},
                                                       {-5, "00:00"}};
    for (const auto &[seconds, text] : uptimes)
        EXPECT_EQ(SessionTunnelTexts::uptime(now.addSecs(-seconds), now), QString::fromLatin1(text)) << seconds;
    EXPECT_EQ(SessionTunnelTexts::uptime(std::nullopt, now), QStringLiteral("\u2014"));
    // KB is the smallest unit: even 0 and 1023 bytes are given in it.
    for (const qint64 bytes : {qint64(0), qint64(1023)})
        EXPECT_TRUE(SessionTunnelTexts::byteCount(bytes).endsWith(QStringLiteral("KB"))) << bytes;
    // GB is the largest unit, so 5 TiB are still shown in GB. The cast comes before the shift
    // because 5 << 40 does not fit an int.
    EXPECT_TRUE(SessionTunnelTexts::byteCount(qint64(5) << 40).endsWith(QStringLiteral("GB")));
    EXPECT_TRUE(SessionTunnelTexts::byteCount(3 << 20).endsWith(QStringLiteral("MB")));
}

// Drives the inspector through the tab alone: a new status has to show up in the open view, and
// the buttons have to end in the host's stop or in the tab's cleared status.
TEST_F(SessionTunnelViewsTest, TheInspectorShowsTheTunnelAndItsButtonsActOnTheTab)
{
    SessionTunnelStatus running = status(SessionTunnelPhase::running);
    // 61 seconds ago gives the 01:01 expected below, one full minute and one second.
    running.startedAt = QDateTime::currentDateTimeUtc().addSecs(-61);
    // Listed oldest first, which is not the order of their numbers.
    running.clients = {{7, QStringLiteral("127.0.0.1:50007"), running.startedAt->addSecs(1), 10, 20},
                       {2, QStringLiteral("127.0.0.1:50002"), running.startedAt->addSecs(2), 0, 0},
                       {5, QStringLiteral("127.0.0.1:50005"), running.startedAt->addSecs(3), 1, 1}};
    tab.setSessionTunnelStatus(running);
    int dismissals = 0;
    SessionTunnelInspectorView inspector(&tab, preferences, [&] { ++dismissals; });
    inspector.show();
    EXPECT_TRUE(inspector.findChild<QWidget *>(QStringLiteral("sessionTunnelPhase.running")));
    EXPECT_EQ(inspector.uptimeText(), QStringLiteral("01:01"));
    EXPECT_EQ(inspector.findChild<QLabel *>(QStringLiteral("sessionTunnelConnectionCount"))->text(), QStringLiteral("3"));
    QList<int> order;
    // findChildren returns the rows in the order of the widget tree. The number is the part of the
    // object name after the dash, so the comparison catches a view that sorts clients by number,
    // which would give 2, 5, 7.
    const QList<QWidget *> rows = inspector.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^sessionTunnelClient-")));
    for (QWidget *row : rows)
        order.append(row->objectName().section(u'-', 1).toInt());
    EXPECT_EQ(order, (QList<int>{7, 2, 5}));
    ASSERT_TRUE(inspector.stopButton());
    EXPECT_FALSE(inspector.closeButton());

    inspector.copyLocalEndpoint();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("127.0.0.1:15432"));
    inspector.stopButton()->click();
    // The recording host changes no status, so the phase is still running and the button still
    // there. The second press must reach the host as well; the view does not swallow it.
    inspector.stopButton()->click();
    EXPECT_EQ(host->stops, 2);

    // Changes between two statuses do not dismiss it; a failed one offers Close.
    SessionTunnelStatus failed = status(SessionTunnelPhase::failed);
    failed.errorMessage = QStringLiteral("the remote end went away");
    tab.setSessionTunnelStatus(failed);
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(inspector.findChild<QWidget *>(QStringLiteral("sessionTunnelPhase.failed")));
    ASSERT_TRUE(inspector.findChild<QLabel *>(QStringLiteral("sessionTunnelError")));
    EXPECT_EQ(inspector.findChild<QLabel *>(QStringLiteral("sessionTunnelError"))->text(), *failed.errorMessage);
    EXPECT_FALSE(inspector.stopButton());
    ASSERT_TRUE(inspector.closeButton());
    // The failed status is a new one and does not take over the running one's start time, so the
    // dash stands in for the uptime.
    EXPECT_EQ(inspector.uptimeText(), QStringLiteral("\u2014"));
    inspector.closeButton()->click();
    // Close does two things: it clears the failed status from the tab and calls the dismissal
    // handler, once.
    EXPECT_FALSE(tab.sessionTunnelStatus());
    EXPECT_EQ(dismissals, 1);
}

// Uses one sheet throughout, so each step builds on the form the last one left: defaults, a
// refused start, a preset, odd port texts and at last an accepted start.
TEST_F(SessionTunnelViewsTest, TheSheetStartsWithItsDefaultsFillsPresetsAndShowsTheStartError)
{
    const SessionTunnelPreset unnamed{QUuid::createUuid(), QString(), QStringLiteral("10.0.0.5"), 6379, 16379,
                                      QDateTime::currentDateTimeUtc(), 3};
    QList<SessionTunnelConfiguration> asked;
    // The start handler captures this by reference: a text means refusal, an empty optional
    // success. Resetting it later turns the same sheet's next start into an accepted one.
    std::optional<QString> answer = QStringLiteral("refused for a reason");
    SessionTunnelCreateSheet sheet(&tab, {unnamed}, [&](const SessionTunnelConfiguration &configuration) {
        asked.append(configuration);
        return answer;
    });
    sheet.show();
    EXPECT_EQ(sheet.configuration(), (SessionTunnelConfiguration{QStringLiteral("MySQL"), QStringLiteral("127.0.0.1"), 3306, 13306}));
    auto *localHost = sheet.findChild<QLineEdit *>(QStringLiteral("sessionTunnelLocalHost"));
    EXPECT_EQ(localHost->text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(localHost->isEnabled());
    ASSERT_EQ(sheet.presetButtons().size(), 1);
    // A preset without a name still needs something to be called by, so its button falls back to
    // the localized default name.
    EXPECT_TRUE(sheet.presetButtons().first()->accessibleName().startsWith(L10n::string(QStringLiteral("session_tunnel.default_name"))));

    // Start hands the form over as typed, untrimmed; an error keeps the sheet open with it.
    auto *host = sheet.findChild<QLineEdit *>(QStringLiteral("sessionTunnelTargetHost"));
    // This host is the line edit; it hides the fixture's TunnelHost of the same name for the rest
    // of the test.
    host->clear();
    QTest::keyClicks(host, QStringLiteral("  "));
    sheet.findChild<QPushButton *>(QStringLiteral("sessionTunnelStartButton"))->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().targetHost, QStringLiteral("  "));
    EXPECT_EQ(sheet.errorMessage(), *answer);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.findChild<QLabel *>(QStringLiteral("sessionTunnelError"))->isVisibleTo(&sheet));

    // A preset replaces the four fields, even with its empty name, and clears the error.
    sheet.presetButtons().first()->click();
    EXPECT_EQ(sheet.configuration(), (SessionTunnelConfiguration{QString(), QStringLiteral("10.0.0.5"), 6379, 16379}));
    EXPECT_TRUE(sheet.errorMessage().isEmpty());
    EXPECT_FALSE(sheet.findChild<QLabel *>(QStringLiteral("sessionTunnelError"))->isVisibleTo(&sheet));

    // Text that is no number leaves the port as it was.
    auto *localPort = sheet.findChild<QLineEdit *>(QStringLiteral("sessionTunnelLocalPort"));
    localPort->clear();
    QTest::keyClicks(localPort, QStringLiteral("x"));
    // 16379 is the preset's port. Neither the emptied field nor the x is a number, so the last
    // good value stays.
    EXPECT_EQ(sheet.configuration().localPort, 16379);
    localPort->clear();
    QTest::keyClicks(localPort, QStringLiteral("65536"));
    // 65536 is one past the highest port and comes through unclamped: the form does not judge the
    // range, and localPort has to be wider than 16 bits to carry it.
    EXPECT_EQ(sheet.configuration().localPort, 65536);

    answer.reset();
    // The key goes to the dialog, not to a button, so this also checks that Return starts the
    // tunnel.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// Runs the same steps with no preset, one and six, since the preset area changes the height the
// error text has to be added to.
TEST_F(SessionTunnelViewsTest, TheSheetKeepsItsWidthAndShowsLongTextsWhole)
{
    QList<SessionTunnelPreset> many;
    for (int i = 0; i < 6; ++i)
        many.append({QUuid::createUuid(), QStringLiteral("Replica database number %1").arg(i),
                     QStringLiteral("replica-%1.db.internal.example").arg(i), 5432, 15432 + i, QDateTime::currentDateTimeUtc(), 1});
    // 9 characters and 12 times 38 make 465, enough to need several lines at the fixed width.
    const QString longError = QStringLiteral("refused: ") + QStringLiteral("the remote shell said something long. ").repeated(12);
    for (const QList<SessionTunnelPreset> &presets : {QList<SessionTunnelPreset>{}, many.mid(0, 1), many}) {
        SCOPED_TRACE(presets.size());
        SessionTunnelCreateSheet sheet(&tab, presets, [&](const SessionTunnelConfiguration &) { return std::optional(longError); });
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_EQ(sheet.width(), SessionTunnelCreateSheet::sheetWidth);
        const int heightBefore = sheet.height();

        // An error of many lines: the width stays, the sheet grows, and every line shows.
        sheet.findChild<QPushButton *>(QStringLiteral("sessionTunnelStartButton"))->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.width(), SessionTunnelCreateSheet::sheetWidth);
        EXPECT_GT(sheet.height(), heightBefore);
        auto *error = sheet.findChild<QLabel *>(QStringLiteral("sessionTunnelError"));
        // heightForWidth is the height the wrapped text needs at the label's present width. A
        // label at least that tall cuts off no line; the wait gives the layout time to get there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible() && error->height() >= error->heightForWidth(error->width()); }));
        // The label's lower edge in the sheet's coordinates; beyond the sheet's height the last
        // lines would be outside the window.
        const QPoint bottom = error->mapTo(&sheet, QPoint(0, error->height()));
        EXPECT_LE(bottom.y(), sheet.height());
    }
}

TEST_F(SessionTunnelViewsTest, TheSessionRefusesAStartInTheOrderTheTabDecides)
{
    // Validation errors come back unchanged; the host is asked only with a valid configuration.
    std::optional<SessionTunnelStartFailure> failure = tab.startSessionTunnel({QString(), QStringLiteral(" "), 1, 2});
    ASSERT_TRUE(failure);
    // The name is empty and the host is a single blank. The error is about the host, so a blank
    // host counts as missing.
    EXPECT_EQ(localizedDescription(*failure), L10n::string(QStringLiteral("session_tunnel.error.missing_target_host")));
    EXPECT_TRUE(host->started.isEmpty());
    // The tab trims what the sheet passed on as typed: the host receives db and h without their
    // blanks.
    EXPECT_EQ(tab.startSessionTunnel({QStringLiteral(" db "), QStringLiteral(" h "), 1, 2}), std::nullopt);
    ASSERT_EQ(host->started.size(), 1);
    EXPECT_EQ(host->started.first(), (SessionTunnelConfiguration{QStringLiteral("db"), QStringLiteral("h"), 1, 2}));

    tab.setSessionTunnelStatus(status(SessionTunnelPhase::running));
    failure = tab.startSessionTunnel(configuration);
    ASSERT_TRUE(failure);
    EXPECT_EQ(localizedDescription(*failure), L10n::string(QStringLiteral("session_tunnel.error.already_active")));
    // A file transfer under way comes next; a failed tunnel leaves the tab free.
    tab.setFileTransferStatus(TerminalFileTransferStatus::checking(TerminalFileTransferKind::download));
    failure = tab.startSessionTunnel(configuration);
    ASSERT_TRUE(failure);
    // With both a tunnel and a transfer under way, the tunnel is the one reported.
    EXPECT_EQ(localizedDescription(*failure), L10n::string(QStringLiteral("session_tunnel.error.already_active")));
    tab.setSessionTunnelStatus(status(SessionTunnelPhase::failed));
    failure = tab.startSessionTunnel(configuration);
    ASSERT_TRUE(failure);
    EXPECT_EQ(localizedDescription(*failure), L10n::string(QStringLiteral("session_tunnel.error.file_transfer_active")));
    tab.setFileTransferStatus(TerminalFileTransferStatus::completed(TerminalFileTransferKind::download));
    // Counted afresh, so the check is for exactly one more request. A completed transfer still has
    // a status but no longer blocks a start.
    const qsizetype asked = host->started.size();
    EXPECT_EQ(tab.startSessionTunnel(configuration), std::nullopt);
    EXPECT_EQ(host->started.size(), asked + 1);
}

}  // namespace
