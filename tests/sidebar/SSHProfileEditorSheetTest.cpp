/*
 * Drives the profile editor sheet as a user would, with clicks and key strokes in a real window,
 * and then looks at the results in the store, in the defaults file and in the configuration
 * directory. A sheet is opened from the section's add button, from the list's edit command or by
 * startEditing, and the section gives it up once it has saved or been cancelled. Much of this
 * happens in later turns of the event loop, so the helpers wait for a state with a time limit.
 * Several tests take the defaults file's bytes beforehand, to show that a refused or cancelled
 * edit wrote nothing.
 */
#include "SSHProfileListClicks.h"
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/SegmentedControl.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "ssh/SSHConfigMaterializer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtMath>

namespace {

using L10n::text;

// Each test gets a window, a store and a profiles section of its own, and starts without a sheet.
// The helpers cover the steps that have to be waited for.
class SSHProfileEditorSheetTest : public ::testing::Test
{
protected:
    // The configuration directory lies outside the fixture's members, so files left by an earlier
    // test would still be there and upset the checks that it is empty. If the section does not
    // appear, the assertion fails here and GoogleTest does not run the test body.
    void SetUp() override
    {
        QDir(SSHConfigMaterializer::configDirectory()).removeRecursively();
        section = fixture.show(new SSHProfilesSection(fixture.workspace, fixture.sshProfiles, TerminalVisualSkin::seaSalt));
        ASSERT_TRUE(section);
    }

    // Returns null when the sheet isn't visible in time, so callers must assert on the result
    // before they use it.
    SSHProfileEditorSheet *openNewSheet()
    {
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        const bool shown = QTest::qWaitFor(
            [this] { return section->editorSheet() && section->editorSheet()->isVisible(); }, SectionTestWindow::patience);
        return shown ? section->editorSheet() : nullptr;
    }

    // Typing adds to the text already there. To replace a value, select all of it or clear the
    // field first.
    static void typeInto(QWidget *control, const QString &text)
    {
        control->setFocus();
        SectionTestWindow::type(control, text);
    }

    // The index is the segment's position in the picker, not the value of the enum behind it.
    static void choose(SegmentedControl *picker, int index) { QTest::mouseClick(picker->segment(index), Qt::LeftButton); }

    // Waits until the section no longer has a sheet. After it returns true, a sheet pointer taken
    // earlier must not be used any more.
    bool sheetClosed()
    {
        return QTest::qWaitFor([this] { return !section->editorSheet(); }, SectionTestWindow::patience);
    }

    // A directory that does not exist gives an empty list, the same as one without files.
    QStringList configFiles() const
    {
        return QDir(SSHConfigMaterializer::configDirectory()).entryList(QDir::Files);
    }

    SectionTestWindow fixture;
    SSHProfilesSection *section = nullptr;
};

// 700 gives a height of its own, 540, while 900 meets the upper bound and 600 the lower. Without a
// screen height a fixed 600 is taken.
TEST_F(SSHProfileEditorSheetTest, TheHeightFollowsTheScreenWithinItsBounds)
{
    EXPECT_EQ(SSHProfileEditorSheet::sheetHeight(900), 680);
    EXPECT_EQ(SSHProfileEditorSheet::sheetHeight(700), 540);
    EXPECT_EQ(SSHProfileEditorSheet::sheetHeight(600), 520);
    EXPECT_EQ(SSHProfileEditorSheet::sheetHeight(std::nullopt), 600);
}

// The route line is the route's symbol and the summary on two lines at most; a long route is
// cut with an ellipsis, the whole of it stays in the sheet's model.
TEST_F(SSHProfileEditorSheetTest, TheRouteLineShowsItsSymbolAndAtMostTwoLines)
{
    // The first half checks a route without hops, the second one that is far too long, in the same
    // sheet.
    SSHProfileEditorSheet *sheet = openNewSheet();
    ASSERT_TRUE(sheet);
    typeInto(sheet->hostField(), QStringLiteral("db.internal.example"));
    ASSERT_TRUE(sheet->routeLine()->isVisible());
    const QPixmap symbol = sheet->routeSymbol()->pixmap();
    ASSERT_FALSE(symbol.isNull());
    const QColor secondary = sheet->palette().color(QPalette::PlaceholderText);
    // The expected picture is drawn at the label's own logical size and pixel ratio. Otherwise the
    // images would differ on a high-density screen though the symbol is the same.
    EXPECT_EQ(symbol.toImage(), Icons::icon(QStringLiteral("point.3.connected.trianglepath.dotted"), secondary)
                                    .pixmap(symbol.deviceIndependentSize().toSize(), symbol.devicePixelRatio())
                                    .toImage())
        << "the route's symbol, in the secondary colour";
    // A line takes the font's unrounded height, rounded up.
    const int line = qCeil(QFontMetricsF(sheet->routeLabel()->font()).lineSpacing());
    // The one pixel to spare allows for rounding in the label's height.
    EXPECT_LE(sheet->routeLabel()->height(), line + 1) << "a short route takes one line";

    // Twelve hops with long names can't fit on two lines, which forces the cut.
    QStringList hops;
    for (int hop = 1; hop <= 12; ++hop)
        hops.append(QStringLiteral("operator@bastion-%1.long-network-name.example:22|").arg(hop));
    typeInto(sheet->jumpEditor(), hops.join(QLatin1Char('\n')));
    // The label grows when the layout next runs, not while the text is typed. Without this wait
    // the limit below would be checked against the old single line and pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->routeLabel()->height() > line + 1; }, SectionTestWindow::patience));
    EXPECT_LE(sheet->routeLabel()->height(), 2 * line + 1) << "two lines at most";
    EXPECT_TRUE(sheet->routeLabel()->text().endsWith(QChar(0x2026))) << sheet->routeLabel()->text().toStdString();
    // The destination comes last in a route, so it is the part that the label loses and that must
    // still be in the full text.
    EXPECT_TRUE(sheet->routeText().endsWith(QStringLiteral("db.internal.example"))) << "the whole route is kept";
    EXPECT_EQ(sheet->routeLine()->toolTip(), text("ssh.route.help"));
}

// One profile goes the whole way: from typed text through the live previews and findings to the
// store, the defaults file and the configuration file.
TEST_F(SSHProfileEditorSheetTest, AProfileTypedIntoTheFormIsStoredWithItsConfigurationFile)
{
    SSHProfileEditorSheet *sheet = openNewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    typeInto(sheet->hostField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(sheet->hostField(), Qt::Key_Return);
    EXPECT_TRUE(section->editorSheet()) << "Return does nothing while Save is off";

    // Takes away the blanks typed above, which would otherwise stand before the address.
    sheet->hostField()->clear();
    typeInto(sheet->nameField(), QStringLiteral("db-primary"));
    typeInto(sheet->groupField(), QStringLiteral("Databases"));
    typeInto(sheet->tagsField(), QStringLiteral("prod,web  #db"));
    typeInto(sheet->hostField(), QStringLiteral("10.0.4.12"));
    typeInto(sheet->userField(), QStringLiteral("postgres"));
    // A new profile's port field already reads 22, and typing without the selection would add to
    // those digits. The plus sign is accepted and stored as 2222.
    sheet->portField()->selectAll();
    typeInto(sheet->portField(), QStringLiteral("+2222"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // Production makes an inheriting policy ask; staging afterwards leaves that in place.
    choose(sheet->environmentPicker(), 2);
    // The picker carries the policy as an integer, hence the casts on both sides.
    EXPECT_EQ(sheet->safetyPolicyPicker()->currentValue().toInt(), int(SSHSafetyConfirmationPolicy::forceConfirm));
    choose(sheet->environmentPicker(), 1);
    EXPECT_EQ(sheet->form().safetyPolicy, SSHSafetyConfirmationPolicy::forceConfirm);

    // Switching keep-alive off greys its numbers but keeps them.
    QTest::mouseClick(sheet->keepAliveBox(), Qt::LeftButton, {}, QPoint(6, sheet->keepAliveBox()->height() / 2));
    EXPECT_FALSE(sheet->keepAliveIntervalField()->isEnabled());
    EXPECT_EQ(sheet->keepAliveIntervalField()->text(), "30");
    // The click goes to the left end, onto the box itself. By default it would land in the middle
    // of the widget, which can lie beyond the label when the layout makes the widget wide.
    QTest::mouseClick(sheet->connectionReuseBox(), Qt::LeftButton, {}, QPoint(6, sheet->connectionReuseBox()->height() / 2));
    EXPECT_FALSE(sheet->connectionReusePersistField()->isEnabled());

    // The second line has an empty target and gives no hop, which is why one hop is expected after
    // saving.
    typeInto(sheet->jumpEditor(), QStringLiteral("bastion|ops@bastion.example:22|\nnohost||key"));
    EXPECT_TRUE(sheet->routeText().contains("bastion")) << sheet->routeText().toStdString();

    // A remote forward needs a destination. This text yields no forward, so the warning shows and
    // the preview stays empty.
    typeInto(sheet->portForwardEditor(), QStringLiteral("remote|9000"));
    EXPECT_TRUE(sheet->showsForwardWarning());
    EXPECT_TRUE(sheet->forwardPreviewRows().isEmpty());
    // Begins with a line break because the text is added after "remote|9000". That line stays in
    // the editor and is still dropped, so the four lines make three rows.
    typeInto(sheet->portForwardEditor(), QStringLiteral("\nlocal|5432|127.0.0.1:5432\ndynamic|1080\nremote|9000|localhost:3000"));
    EXPECT_FALSE(sheet->showsForwardWarning());
    const QList<QStringList> rows = sheet->forwardPreviewRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0], localizedName(SSHPortForwardKind::local));
    // A dynamic forward has no destination of its own, so the cell for it says SOCKS instead.
    EXPECT_EQ(rows[1][2], text("ssh.port_forward.preview.socks"));
    // A remote forward listens on the other machine and has no entry on this one to show.
    EXPECT_EQ(rows[2][3], text("ssh.port_forward.preview.no_local_entry"));

    // Findings show but never block Save.
    typeInto(sheet->identityEditor(), QStringLiteral("~/.ssh/not-there"));
    EXPECT_EQ(sheet->preflightTitles(), QStringList{localizedTitle(SSHProfilePreflightIssueKind::identityFileUnavailable)});
    typeInto(sheet->optionEditor(), QStringLiteral("ForwardAgent yes\nCompression yes"));
    // Of the two options just the agent forwarding is reported; compression raises nothing.
    EXPECT_EQ(sheet->securityTitles(), QStringList{localizedTitle(SSHProfileSecurityWarningKind::agentForwarding)});
    typeInto(sheet->startupEditor(), QStringLiteral("cd /srv\n\n"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_TRUE(fixture.sshProfiles.profiles().isEmpty()) << "nothing is stored before Save";
    // Checked right before the click, so the file found later must come from Save.
    EXPECT_TRUE(configFiles().isEmpty());

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Waiting for the sheet to go makes sure that saving is done before the store is read.
    ASSERT_TRUE(sheetClosed());
    ASSERT_EQ(fixture.sshProfiles.profiles().size(), 1);
    const SSHConnectionProfile saved = fixture.sshProfiles.profiles().first();
    EXPECT_EQ(saved.name, "db-primary");
    EXPECT_EQ(saved.groupName, "Databases");
    EXPECT_EQ(saved.tags, (QStringList{"db", "prod", "web"}));
    EXPECT_EQ(saved.host, "10.0.4.12");
    EXPECT_EQ(saved.user, "postgres");
    EXPECT_EQ(saved.port, 2222);
    EXPECT_EQ(saved.environment, TerminalEnvironmentKind::staging);
    EXPECT_EQ(saved.safetyPolicy, SSHSafetyConfirmationPolicy::forceConfirm);
    EXPECT_FALSE(saved.keepAliveEnabled);
    // The interval was greyed out when the profile was saved, and its number is stored all the
    // same, ready for when keep-alive is switched on again.
    EXPECT_EQ(saved.keepAliveIntervalSeconds, 30);
    EXPECT_FALSE(saved.connectionReuseEnabled);
    ASSERT_EQ(saved.jumpHosts.size(), 1);
    EXPECT_EQ(saved.jumpHosts.first().user, "ops");
    EXPECT_EQ(saved.portForwards.size(), 3);
    EXPECT_EQ(saved.extraOptions, (QStringList{"ForwardAgent yes", "Compression yes"}));
    // The blank line typed after the command does not become an empty command.
    EXPECT_EQ(saved.startupCommands, QStringList{"cd /srv"});

    // The store wrote the list, and the profile's configuration file is there.
    UserDefaults reread(fixture.folder.filePath(QStringLiteral("defaults.json")));
    // A second store reads the same file afresh. Comparing it with the first shows what reached
    // the disk, not just what is in memory.
    SSHConnectionStore reopened(reread);
    EXPECT_EQ(reopened.profiles(), fixture.sshProfiles.profiles());
    QFile config(SSHConfigMaterializer::configFilePath(saved));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // From here on this name hides the L10n function text in the rest of the test.
    const QString text = QString::fromUtf8(config.readAll());
    EXPECT_TRUE(text.contains("HostName 10.0.4.12")) << text.toStdString();
    EXPECT_TRUE(text.contains("LocalForward 5432 127.0.0.1:5432")) << text.toStdString();
    // Both bits are masked out and the rest must be empty: neither the group nor others may read
    // the file.
    EXPECT_EQ(config.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// At its default size the sheet shows every text whole, with forwards of every kind in its
// table: texts wrap within the visible width (the sheet scrolls up and down, never sideways).
TEST_F(SSHProfileEditorSheetTest, EveryTextIsShownWholeAtTheDefaultSizeWithForwardsOfEveryKind)
{
    // Fills the sheet with long hosts, four forwards, a finding and a warning, lets the layout
    // settle, and then measures each visible label.
    SSHProfileEditorSheet *sheet = openNewSheet();
    ASSERT_TRUE(sheet);
    typeInto(sheet->hostField(), QStringLiteral("db-primary.internal.example.com"));
    typeInto(sheet->jumpEditor(), QStringLiteral("bastion|ops@bastion.example.com:2222|"));
    typeInto(sheet->portForwardEditor(),
             QStringLiteral("local|127.0.0.1:15432|db-replica-2.internal.example.com:5432\n"
                            "remote|0.0.0.0:9000|localhost:3000\ndynamic|1080\nlocal|8080|web.internal:80"));
    // The table must really hold the rows, or the measuring below would have little to measure.
    ASSERT_EQ(sheet->forwardPreviewRows().size(), 4);
    typeInto(sheet->identityEditor(), QStringLiteral("~/.ssh/not-there"));
    typeInto(sheet->optionEditor(), QStringLiteral("ForwardAgent yes"));
    ASSERT_FALSE(sheet->preflightTitles().isEmpty());
    // What the typing started: previews made again (the old ones go), then the layout
    // changes, each a turn of the event loop up the tree.
    for (int step = 0; step < 16; ++step) {
        // Deferred deletes and layout requests are sent explicitly, since processEvents on its own
        // leaves deferred deletes waiting. A layout request handled in one round can post another
        // for the parent, so the three calls are repeated.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    const auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    const QWidget *viewport = scroll->viewport();
    // A wider content would have to be scrolled sideways, and texts could then wrap at a width
    // that nobody sees.
    EXPECT_LE(scroll->widget()->width(), viewport->width()) << "the content is wider than the sheet";
    int checked = 0;
    for (const QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
        // Asks whether the label is shown as far as the sheet is concerned. A label that is merely
        // scrolled out of view still counts and is measured.
        if (!label->isVisibleTo(sheet) || label->text().isEmpty())
            continue;
        ++checked;
        // A text in a part that scrolls sideways (the forward table) is reached with its bar.
        const QScrollArea *strip = nullptr;
        // Climbs from the label towards the content and stops at the first scroll area in between.
        // It stays null for a label that lies directly in the sheet's own scroll area.
        for (QWidget *up = label->parentWidget(); up && up != scroll->widget() && !strip; up = up->parentWidget())
            strip = qobject_cast<const QScrollArea *>(up);
        const QWidget *shownIn = strip ? strip->viewport() : viewport;
        // How far the part can be moved sideways. With no bar shown this is 0, so a text beyond
        // the edge counts as cut, since the user has no bar to reach it with.
        const int reach = strip && strip->horizontalScrollBar()->isVisibleTo(sheet) ? strip->horizontalScrollBar()->maximum() : 0;
        const QRect shown = QRect(label->mapTo(shownIn, QPoint(0, 0)), label->size());
        // QRect::right is the last pixel inside, hence the minus one. In a strip 400 wide whose
        // bar goes up to 120, a label may end at pixel 519 at most.
        EXPECT_LE(shown.right(), shownIn->width() - 1 + reach) << "cut at the sheet's edge: " << label->text().toStdString();
        // The part that scrolls must itself lie within the sheet, or its right end and the texts
        // there would be out of reach.
        if (strip) {
            EXPECT_LE(strip->mapTo(viewport, QPoint(strip->width(), 0)).x(), viewport->width());
        }
        // The route line is the one text cut on purpose (with an ellipsis, two lines at most).
        if (qobject_cast<const ClampedLabel *>(label))
            continue;
        // A wrapping label is cut when it is lower than its text needs at the present width, a
        // single-line one when it is narrower than its size hint.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "cut: " << label->text().toStdString();
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << "cut: " << label->text().toStdString();
        }
    }
    // Guards against a loop that found next to nothing and so passed without checking anything.
    EXPECT_GT(checked, 20);
}

TEST_F(SSHProfileEditorSheetTest, AValueWithAControlCharacterIsRefusedAndNothingIsWritten)
{
    // Taken before the sheet opens, so a write at any later point, the opening included, would
    // show.
    const QByteArray before = fixture.defaultsFile();
    SSHProfileEditorSheet *sheet = openNewSheet();
    ASSERT_TRUE(sheet);
    typeInto(sheet->nameField(), QStringLiteral("pasted"));
    // Pasted, as such text usually arrives.
    QGuiApplication::clipboard()->setText(QStringLiteral("db.example\x1b[31m"));
    sheet->hostField()->setFocus();
    QTest::keyClick(sheet->hostField(), Qt::Key_V, Qt::ControlModifier);
    // Makes sure that the paste arrived. If the clipboard had failed, the field would be empty and
    // Save off, and the sheet would stay open for another reason.
    ASSERT_TRUE(sheet->hostField()->text().startsWith("db.example"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

    EXPECT_TRUE(section->editorSheet()) << "a refused profile keeps the sheet open";
    // The refusal names the keyword of the configuration file that the host is written under. The
    // expected text is made by the same error type, so it holds in each language.
    SSHConfigError unsafe{SSHConfigError::Kind::unsafeValue, QStringLiteral("HostName")};
    EXPECT_EQ(sheet->refusalText(), unsafe.localizedDescription());
    EXPECT_TRUE(fixture.sshProfiles.profiles().isEmpty());
    EXPECT_EQ(fixture.defaultsFile(), before);
    EXPECT_TRUE(configFiles().isEmpty());

    // Mended, it saves.
    sheet->hostField()->selectAll();
    typeInto(sheet->hostField(), QStringLiteral("db.example"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(fixture.sshProfiles.profiles().size(), 1);
}

// Covers both ways out without saving: Cancel on a new profile and Escape on a changed one.
TEST_F(SSHProfileEditorSheetTest, CancelAndEscapeChangeNothingOnDisk)
{
    SSHConnectionProfile stored;
    stored.name = QStringLiteral("kept");
    stored.host = QStringLiteral("kept.example");
    // Stored directly, without the sheet. This changes the defaults file, so the snapshot has to
    // come after it, but writes no configuration file, so the directory must still be empty at the
    // end.
    fixture.sshProfiles.upsert(stored);
    const QByteArray before = fixture.defaultsFile();

    SSHProfileEditorSheet *sheet = openNewSheet();
    ASSERT_TRUE(sheet);
    typeInto(sheet->hostField(), QStringLiteral("new.example"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(sheetClosed());

    // Goes through the list's own edit command, as the add button would open an empty sheet.
    ASSERT_TRUE(SSHProfileListClicks::choose(*section, QStringLiteral("kept"), "ssh.edit", SectionTestWindow::patience));
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->editorSheet() != nullptr; }, SectionTestWindow::patience));
    // The pointer has to be fetched again, because the first sheet is gone.
    sheet = section->editorSheet();
    EXPECT_EQ(sheet->hostField()->text(), "kept.example");
    sheet->hostField()->selectAll();
    typeInto(sheet->hostField(), QStringLiteral("changed.example"));
    QTest::keyClick(sheet->hostField(), Qt::Key_Escape);
    ASSERT_TRUE(sheetClosed());

    EXPECT_EQ(fixture.sshProfiles.profiles().first().host, "kept.example");
    // The whole file is compared byte for byte, which also catches a write that changed something
    // other than the host.
    EXPECT_EQ(fixture.defaultsFile(), before);
    EXPECT_TRUE(configFiles().isEmpty());
}

// The mark, the last connection and the count have no control in the sheet, so an edit of another
// field must carry them over from the stored profile.
TEST_F(SSHProfileEditorSheetTest, AnEditKeepsTheFavouriteMarkAndTheHistory)
{
    SSHConnectionProfile stored;
    stored.name = QStringLiteral("fav");
    stored.host = QStringLiteral("fav.example");
    stored.isFavorite = true;
    stored.lastConnectedAt = QDateTime::currentDateTimeUtc();
    stored.connectionOpenCount = 3;
    stored.environment = TerminalEnvironmentKind::local;
    fixture.sshProfiles.upsert(stored);
    // Opens the sheet at once, without a wait, on the copy that the store holds.
    section->startEditing(fixture.sshProfiles.profiles().first());
    SSHProfileEditorSheet *sheet = section->editorSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->environmentPicker()->currentValue().isValid()) << "local is not offered, so none is chosen";
    typeInto(sheet->userField(), QStringLiteral("ops"));
    // Return in a field saves when Save is on, the counterpart of the blank host above, where it
    // did nothing.
    QTest::keyClick(sheet->userField(), Qt::Key_Return);
    ASSERT_TRUE(sheetClosed());
    const SSHConnectionProfile saved = fixture.sshProfiles.profiles().first();
    EXPECT_EQ(saved.user, "ops");
    EXPECT_TRUE(saved.isFavorite);
    EXPECT_EQ(saved.connectionOpenCount, 3);
    EXPECT_EQ(saved.lastConnectedAt, stored.lastConnectedAt);
    // The picker showed no choice, and saving without touching it must not put one of the offered
    // environments in place of the stored one.
    EXPECT_EQ(saved.environment, TerminalEnvironmentKind::local);
}

// A number typed outside its range, or that is no whole number, is refused at Save with the
// field and its range named; the sheet keeps it as typed (a minus too) and nothing is stored.
// The help lines name both bounds, and a value at a bound is stored as typed.
TEST_F(SSHProfileEditorSheetTest, ANumberOutsideItsRangeIsRefusedWithTheRangeNamed)
{
    SSHConnectionProfile stored;
    stored.name = QStringLiteral("numbers");
    stored.host = QStringLiteral("numbers.example");
    fixture.sshProfiles.upsert(stored);
    // Read back from the store, since cleaning on the way in may have changed it; the comparisons
    // below need the stored form.
    const SSHConnectionProfile original = fixture.sshProfiles.profiles().first();
    const QByteArray before = fixture.defaultsFile();
    section->startEditing(original);
    SSHProfileEditorSheet *sheet = section->editorSheet();
    ASSERT_TRUE(sheet);

    // One wrong entry: the field, the key of the label that the refusal must mention, the text
    // typed and the allowed range.
    struct Entry {
        QLineEdit *field;
        const char *labelKey;
        const char *typed;
        qint64 minimum;
        qint64 maximum;
    };
    // Both ends are tried, and "abc" stands for text that is no number. Zero is allowed for the
    // attempts, so the value below their range is -4, while for the delay 0 itself is too low.
    const Entry entries[] = {
        {sheet->portField(), "ssh.port", "70000", 1, 65535},
        {sheet->portField(), "ssh.port", "abc", 1, 65535},
        {sheet->keepAliveIntervalField(), "ssh.keep_alive.interval", "99999", 5, 3600},
        {sheet->keepAliveCountField(), "ssh.keep_alive.count", "500", 1, 20},
        {sheet->connectionReusePersistField(), "ssh.connection_reuse.persist", "100000", 1, 1440},
        {sheet->reconnectAttemptsField(), "ssh.reconnect.attempts", "250", 0, 20},
        {sheet->reconnectAttemptsField(), "ssh.reconnect.attempts", "-4", 0, 20},
        {sheet->reconnectDelayField(), "ssh.reconnect.delay", "10000", 1, 120},
        {sheet->reconnectDelayField(), "ssh.reconnect.delay", "0", 1, 120},
    };
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.typed);
        // Put back at the end of each round. A wrong value left behind would be refused again in
        // the next round and could hide the field under test.
        const QString kept = entry.field->text();
        entry.field->selectAll();
        typeInto(entry.field, QString::fromLatin1(entry.typed));
        // Return tries to save just as the button does.
        QTest::keyClick(entry.field, Qt::Key_Return);
        ASSERT_TRUE(section->editorSheet()) << "a refused number keeps the sheet open";
        const QString refusal = sheet->refusalText();
        EXPECT_TRUE(refusal.contains(text(entry.labelKey))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QString::fromLatin1(entry.typed))) << refusal.toStdString();
        // Gives for instance "1 to 65535" for the port. The wording is English, so the test
        // depends on English texts being in use.
        EXPECT_TRUE(refusal.contains(QStringLiteral("%1 to %2").arg(entry.minimum).arg(entry.maximum))) << refusal.toStdString();
        // The typed text stays for the user to correct and is not replaced by a clamped number or
        // a default.
        EXPECT_EQ(entry.field->text(), QString::fromLatin1(entry.typed));
        EXPECT_EQ(fixture.sshProfiles.profiles().first(), original);
        EXPECT_EQ(fixture.defaultsFile(), before);
        entry.field->selectAll();
        typeInto(entry.field, kept);
    }

    QStringList helps;
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        // The refusal line still names the range of the last failed entry, so it is left out of
        // the search for the help lines.
        if (label->objectName() != QLatin1String("refusal"))
            helps.append(label->text());
    }
    for (const char *bounds : {"(1 to 20)", "(5 to 3600)", "(1 to 1440)", "(0 to 20)", "(1 to 120)"})
        EXPECT_EQ(helps.filter(QString::fromLatin1(bounds)).size(), 1) << bounds;

    // At its bounds each number is taken as typed.
    for (const auto &[field, typed] : {std::pair{sheet->portField(), "65535"}, {sheet->keepAliveIntervalField(), "5"},
                                       {sheet->keepAliveCountField(), "20"}, {sheet->connectionReusePersistField(), "1440"},
                                       {sheet->reconnectAttemptsField(), "0"}, {sheet->reconnectDelayField(), "120"}}) {
        // Replaces the number in each field with a value exactly at one of its bounds, some at the
        // lower and some at the upper end.
        field->selectAll();
        typeInto(field, QString::fromLatin1(typed));
    }
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The message is built just when the assertion fails, and then the sheet is still open, so
    // using the pointer here is fine. After success it would not be.
    ASSERT_TRUE(sheetClosed()) << sheet->refusalText().toStdString();
    const SSHConnectionProfile saved = fixture.sshProfiles.profiles().first();
    EXPECT_EQ(saved.port, 65535);
    EXPECT_EQ(saved.keepAliveIntervalSeconds, 5);
    EXPECT_EQ(saved.keepAliveCountMax, 20);
    EXPECT_EQ(saved.connectionReusePersistMinutes, 1440);
    // Zero attempts is a real value and must not be mistaken for a missing one, which would give
    // the default of 3.
    EXPECT_EQ(saved.automaticReconnectAttempts, 0);
    EXPECT_EQ(saved.automaticReconnectDelaySeconds, 120);
}

}  // namespace
