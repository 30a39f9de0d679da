// Scripting over a private session bus: the registry publishes a workspace on fake hosts and
// a second bus connection calls it as an outside script would, through the bus daemon.
#include "AutomationTestPrinters.h"
#include "FakeHostWorkspaceTest.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "automation/TidewellScriptError.h"
#include "automation/TidewellScriptTab.h"
#include "automation/TidewellScriptingPolicy.h"
#include "automation/TidewellScriptingRegistry.h"
#include "platform/L10n.h"
#include "shortcuts/TerminalShortcutStore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSet>
#include <QXmlStreamReader>

namespace {

using Code = TidewellScriptError::Code;

// The same text names both the bus service and the application interface; calls pass them
// separately, the service as destination and the interface as the member's namespace.
const QString service = QStringLiteral("app.tidewell.Tidewell");
const QString applicationPath = QString::fromLatin1(TidewellScriptingRegistry::applicationPath);
const QString applicationInterface = QStringLiteral("app.tidewell.Tidewell");
const QString tabInterface = QStringLiteral("app.tidewell.Tidewell.Tab");

// The members of each interface in an introspection document, as comparable lines
// ("method Execute in:s in:a{sv} out:a{sv}", "property Tabs ao read"), ignoring argument
// names, annotations and the standard interfaces.
QMap<QString, QStringList> interfaceMembers(const QString &xml)
{
    // The reader delivers a flat stream of tokens, so the current interface, member and argument
    // list are carried from one token to the next. An element is only complete when its end token
    // arrives.
    QMap<QString, QStringList> members;
    QXmlStreamReader reader(xml);
    QString interface;
    QString member;
    QStringList arguments;
    while (!reader.atEnd()) {
        reader.readNext();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.isStartElement() && reader.name() == u"interface")
            interface = attributes.value("name").toString();
        // The interface name stays set until another interface element replaces it, so members
        // nested in a standard interface are skipped along with the element that opened it.
        if (interface.startsWith(u"org.freedesktop."))
            continue;
        if (reader.isStartElement() && (reader.name() == u"method" || reader.name() == u"signal")) {
            member = reader.name().toString() + " " + attributes.value("name").toString();
            arguments.clear();
        } else if (reader.isStartElement() && reader.name() == u"arg") {
            // A missing direction counts as "in", for methods and signals alike.
            const QString direction = attributes.hasAttribute("direction") ? attributes.value("direction").toString()
                                                                           : QStringLiteral("in");
            arguments.append(direction + ":" + attributes.value("type").toString());
        } else if (reader.isEndElement() && (reader.name() == u"method" || reader.name() == u"signal")) {
            // Sorting makes the line independent of declaration order: arguments s and a{sv} going
            // in and a{sv} coming out become "in:a{sv} in:s out:a{sv}". A member without arguments
            // keeps a trailing space, the same in both documents. A self-closing element also
            // reaches this branch, because the reader reports an end token for it.
            std::sort(arguments.begin(), arguments.end());
            members[interface].append(member + " " + arguments.join(' '));
        } else if (reader.isStartElement() && reader.name() == u"property") {
            members[interface].append("property " + attributes.value("name").toString() + " " +
                                      attributes.value("type").toString() + " " + attributes.value("access").toString());
        }
    }
    // Malformed XML also makes atEnd() true, so the loop would end quietly with the members read
    // so far. This check turns such a partial result into a failure.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    for (QStringList &list : members)
        std::sort(list.begin(), list.end());
    return members;
}

// Fixture with two ends of a bus in one process. The registry answers on the shared session
// connection, and the client calls from its own. Both depend on the event loop of the test thread,
// so a blocking call from the client would wait for a reply that the same thread has to produce.
class ScriptingTest : public FakeHostWorkspaceTest
{
protected:
    void SetUp() override
    {
        // Checked before anything else, because the steps below claim the service name on
        // whichever session bus the environment points to.
        ASSERT_TRUE(TestEnvironment::hasTestSession()) << "no private session bus";
        // A fatal failure in the base class only returns from that function; the wrapper stops
        // this set-up as well, before the base's objects are used.
        ASSERT_NO_FATAL_FAILURE(FakeHostWorkspaceTest::SetUp());
        preferences->setAppleScriptInputEnabled(true);
        // Typing into a tab whose process is not running first waits about three seconds for it,
        // so the three hosts start out as running.
        for (int i = 0; i < 3; ++i)
            host(i)->running = true;
        registry = std::make_unique<TidewellScriptingRegistry>(QDBusConnection::sessionBus());
        ASSERT_TRUE(registry->publish(service));
        registry->registerServices(workspace.get(), preferences.get(), ssh.get());
        // A separately named connection gets its own identity on the bus. Going through
        // sessionBus() would share the registry's connection, and Qt can answer calls a connection
        // makes to itself without the daemon.
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("script-client")));
        ASSERT_TRUE(client->isConnected());
    }

    void TearDown() override
    {
        // Removes the name from Qt's table of connections. Otherwise connectToBus() in the next
        // test's SetUp would hand back this connection instead of opening a new one.
        QDBusConnection::disconnectFromBus(QStringLiteral("script-client"));
        // Destroyed while the workspace, preferences and profile store it was given as raw
        // pointers still exist.
        registry.reset();
    }

    // The index counts in the fixture's own list, not in the workspace's current order. The
    // identifier is read through the session pointer, so a test that closes a tab has to take the
    // path first.
    QString path(int index) const { return TidewellScriptingRegistry::tabPath(tabs.at(index)->id()); }

    // One call through the bus daemon, with an explicit reply time-out; the event loop runs
    // meanwhile, so delayed replies can arrive.
    QDBusMessage call(const QString &objectPath, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}, int timeoutMs = 30000)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client->asyncCall(message, timeoutMs);
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value. If
        // the wait fails, reply() gives an invalid message, which the callers' checks on the reply
        // type then report.
        EXPECT_TRUE(waitFor([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    QDBusMessage app(const QString &method, const QVariantList &arguments = {}, int timeoutMs = 30000)
    {
        return call(applicationPath, applicationInterface, method, arguments, timeoutMs);
    }
    QVariant property(const QString &objectPath, const QString &interface, const QString &name)
    {
        // Asks the remote object on every use and keeps no local copy. Simple values come out of
        // the variant ready to use; compound ones, such as the list of tab paths, are still a
        // QDBusArgument that the caller must unpack with qdbus_cast.
        const QDBusMessage reply = call(objectPath, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QVariant tabProperty(int index, const QString &name) { return property(path(index), tabInterface, name); }
    QDBusMessage setProperty(const QString &objectPath, const QString &interface, const QString &name, const QVariant &value)
    {
        // Set expects its third argument to be a variant. Wrapping it in QDBusVariant sends the
        // signature ssv; a bare false would go out as ssb and not match.
        return call(objectPath, "org.freedesktop.DBus.Properties", "Set", {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }
    QStringList tabPaths()
    {
        QStringList paths;
        const QDBusArgument argument = property(applicationPath, applicationInterface, "Tabs").value<QDBusArgument>();
        for (const QDBusObjectPath &objectPath : qdbus_cast<QList<QDBusObjectPath>>(argument))
            paths.append(objectPath.path());
        return paths;
    }

    // A QVariantMap travels as a{sv}. With no entries it is still sent as an empty dictionary, so
    // the options argument keeps its place and the call matches the method's signature.
    static QVariantMap options(std::initializer_list<std::pair<QString, QVariant>> entries = {})
    {
        QVariantMap map;
        for (const auto &[key, value] : entries)
            map.insert(key, value);
        return map;
    }
    // Sent as a real object path, type o, and not as a string. One SendKey call below passes the
    // path as plain text to cover the other form.
    QVariant target(int index) const { return QVariant::fromValue(QDBusObjectPath(path(index))); }

    // The reply is the error with this number and text.
    static void expectError(const QDBusMessage &reply, Code code, const QString &argument = {})
    {
        // The expected name and text come from the same factory the program uses, so translated
        // wording does not matter here. The last check is independent of it: the message has to
        // begin with the number, as in "-31002: ".
        const TidewellScriptError expected = TidewellScriptError::make(code, argument);
        // A fatal assertion in a helper leaves the helper, not the test, so the lines after a
        // failed expectError still run.
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << int(code);
        EXPECT_EQ(reply.errorName(), expected.errorName());
        EXPECT_EQ(reply.errorMessage(), expected.text());
        EXPECT_TRUE(reply.errorMessage().startsWith(QString::number(int(code)) + ": ")) << reply.errorMessage().toStdString();
    }
    static void expectOk(const QDBusMessage &reply)
    {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorName().toStdString() << " "
                                                            << reply.errorMessage().toStdString();
    }

    // Finishes the tab's running (or a new) command block with `exitCode`.
    static void finishCommand(TerminalSession *tab, const QString &command, std::optional<qint32> exitCode)
    {
        // A new block is begun when there is none or the newest has ended; otherwise the running
        // block is finished and the command text goes unused. Either way the call ends exactly one
        // block.
        const QList<TerminalCommandBlock> &blocks = tab->commandBlocks();
        if (blocks.isEmpty() || blocks.last().endedAt)
            tab->beginShellIntegrationCommand(command);
        tab->finishActiveCommandBlock(exitCode, TerminalCommandCompletionSource::shellIntegration);
    }

    std::unique_ptr<TidewellScriptingRegistry> registry;
    std::unique_ptr<QDBusConnection> client;
};

// Compares the shipped XML with what live objects report, in both directions: a member missing on
// either side, or one with another type or access, makes the lists differ.
TEST_F(ScriptingTest, TheShippedIntrospectionDataIsWhatTheObjectsAnswer)
{
    const QString shipped = QString::fromUtf8(TestFiles::read(TestEnvironment::sourcePath("resources/dbus/app.tidewell.Tidewell.xml")));
    const QMap<QString, QStringList> expected = interfaceMembers(shipped);
    // Exactly the application and the tab interface. A third one in the shipped file would
    // otherwise go uncompared below.
    ASSERT_EQ(expected.size(), 2);

    const auto introspect = [&](const QString &objectPath) {
        const QDBusMessage reply = call(objectPath, "org.freedesktop.DBus.Introspectable", "Introspect");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        return interfaceMembers(reply.arguments().value(0).toString());
    };
    // value() gives an empty list for an interface the object lacks, so a missing interface shows
    // up as a difference between lists.
    EXPECT_EQ(introspect(applicationPath).value(applicationInterface), expected.value(applicationInterface));
    EXPECT_EQ(introspect(path(1)).value(tabInterface), expected.value(tabInterface));
    // The tabs are children of the application's path, so tools can walk to them.
    EXPECT_TRUE(path(1).startsWith(applicationPath + "/tabs/"));
}

TEST_F(ScriptingTest, EachTabIsOneObjectThatReadsItsTabAfresh)
{
    // Asked twice on purpose: reading the list must give a tab the same path again, not publish it
    // anew under another one.
    EXPECT_EQ(tabPaths(), (QStringList{path(0), path(1), path(2)}));
    EXPECT_EQ(tabPaths(), (QStringList{path(0), path(1), path(2)}));
    EXPECT_EQ(property(applicationPath, applicationInterface, "SelectedTab").value<QDBusObjectPath>().path(), path(0));

    const QString id = tabs.at(1)->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(tabProperty(1, "UniqueID").toString(), id);
    // The path ends in the identifier with its dashes turned into underscores, because an element
    // of a D-Bus object path may hold only letters, digits and underscores.
    EXPECT_TRUE(path(1).endsWith(QString(id).replace('-', '_')));
    // Positions seen by scripts start at 1, so index 1 in the list reads as 2.
    EXPECT_EQ(tabProperty(1, "OrderedIndex").toInt(), 2);
    EXPECT_EQ(tabProperty(1, "Title").toString(), tabs.at(1)->tabTitle());
    EXPECT_EQ(tabProperty(1, "StateText").toString(), tabs.at(1)->stateText());
    // Busy follows the host's state. The same object is read again after the host changes, which
    // would catch a value stored when the tab was published.
    EXPECT_TRUE(tabProperty(1, "Busy").toBool());
    host(1)->running = false;
    EXPECT_FALSE(tabProperty(1, "Busy").toBool());

    // The terminal: NUL characters as spaces, the newest 240 000 characters of history.
    QString history = QString(60000, 'a') + QString(240000, 'b');
    // The length 6 is explicit because the text holds a NUL: four characters, the NUL and an x.
    // Without it the conversion would stop after "$ ls".
    host(1)->terminal = {132, 43, QString::fromUtf8("$ ls\0x", 6), history};
    EXPECT_EQ(tabProperty(1, "Columns").toInt(), 132);
    EXPECT_EQ(tabProperty(1, "Rows").toInt(), 43);
    EXPECT_EQ(tabProperty(1, "ScreenContents").toString(), "$ ls x");
    // The history has 300 000 characters, 60 000 a's followed by 240 000 b's. A result of b's
    // alone shows that the oldest part was cut.
    const QString read = tabProperty(1, "HistoryContents").toString();
    EXPECT_EQ(read.size(), 240000);
    EXPECT_EQ(read, QString(240000, 'b'));

    // Selection: false leaves it, true moves it, the application property too.
    EXPECT_FALSE(tabProperty(1, "Selected").toBool());
    // Tab 0 is the selected one here, so writing false could only show as a deselection, and there
    // must be none.
    expectOk(setProperty(path(0), tabInterface, "Selected", false));
    EXPECT_EQ(workspace->selectedID(), tabs.at(0)->id());
    expectOk(setProperty(path(2), tabInterface, "Selected", true));
    EXPECT_EQ(workspace->selectedID(), tabs.at(2)->id());
    expectOk(setProperty(applicationPath, applicationInterface, "SelectedTab", QVariant::fromValue(QDBusObjectPath(path(1)))));
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
    // A well-formed path that names no tab: the write is answered as a success and the selection
    // stays on tab 1.
    expectOk(setProperty(applicationPath, applicationInterface, "SelectedTab",
                         QVariant::fromValue(QDBusObjectPath(applicationPath + "/tabs/NONE"))));
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
    expectOk(call(path(0), tabInterface, "Select"));
    EXPECT_EQ(workspace->selectedID(), tabs.at(0)->id());

    // A closed tab leaves the bus and the list; a new tab joins both.
    const QString closed = path(2);
    ASSERT_TRUE(workspace->closeTab(tabs.at(2), true));
    EXPECT_EQ(tabPaths(), (QStringList{path(0), path(1)}));
    // This is the bus's own error for a path with no object behind it, not one of the numbered
    // script errors.
    EXPECT_EQ(call(closed, tabInterface, "Select").errorName(), "org.freedesktop.DBus.Error.UnknownObject");
    TerminalSession *fresh = workspace->newTab();
    EXPECT_EQ(tabPaths().size(), 3);
    EXPECT_EQ(tabPaths().last(), TidewellScriptingRegistry::tabPath(fresh->id()));
}

TEST_F(ScriptingTest, CommandRecordsAreTheNewestFiftyBlocksOldestFirst)
{
    TerminalSession *tab = tabs.at(0);
    // Exit codes cycle through 0, 1 and 2, except that the last command, "echo 119", ends without
    // one. With the "sleep 30" begun afterwards, 121 blocks have been started.
    for (int i = 0; i < 120; ++i)
        finishCommand(tab, QStringLiteral("echo %1").arg(i), i == 119 ? std::nullopt : std::optional<qint32>(i % 3));
    tab->beginShellIntegrationCommand(QStringLiteral("sleep 30"));
    const QList<TerminalCommandBlock> blocks = tab->commandBlocks();
    // The tab must hold more blocks than the limit of fifty, or the size check below would not
    // show that anything was cut.
    ASSERT_GE(blocks.size(), 51);

    const QDBusArgument argument = tabProperty(0, "CommandRecords").value<QDBusArgument>();
    const TidewellScriptCommandRecords records = qdbus_cast<TidewellScriptCommandRecords>(argument);
    ASSERT_EQ(records.size(), 50);
    // The oldest block inside the window. If the tab kept all 121 blocks this is index 71, "echo
    // 71".
    const TerminalCommandBlock &first = blocks.at(blocks.size() - 50);
    EXPECT_EQ(records.first().value("uniqueID").toString(), first.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(records.first().value("commandText").toString(), first.command);
    // The newest block still runs: no end, no duration.
    const QVariantMap running = records.last();
    EXPECT_EQ(running.value("commandText").toString(), "sleep 30");
    EXPECT_TRUE(running.value("running").toBool());
    // -1 stands for an unknown duration as well as an unknown exit code.
    EXPECT_EQ(running.value("durationSeconds").toDouble(), -1.0);
    EXPECT_EQ(running.value("exitCodeNumber").toInt(), -1);
    EXPECT_FALSE(running.contains("endedAt"));
    // The block finished without an exit code.
    EXPECT_EQ(records.at(48).value("commandText").toString(), "echo 119");
    // The same -1 as for the running block above, so a script tells the two apart by "running" and
    // by whether "endedAt" is present.
    EXPECT_EQ(records.at(48).value("exitCodeNumber").toInt(), -1);
    EXPECT_FALSE(records.at(48).value("running").toBool());
    EXPECT_TRUE(records.at(48).contains("endedAt"));

    // By identifier: the newest 50 only, exact text.
    const QString inside = records.at(10).value("uniqueID").toString();
    // An identifier outside the newest fifty, or one written differently, is expected to come back
    // as an empty map.
    const auto lookup = [&](const QString &id) {
        return qdbus_cast<QVariantMap>(call(path(0), tabInterface, "CommandRecord", {id}).arguments().value(0).value<QDBusArgument>());
    };
    EXPECT_EQ(lookup(inside).value("uniqueID").toString(), inside);
    EXPECT_TRUE(lookup(inside.toLower()).isEmpty());
    // Ten places before the window begins: the tab still holds this block, but scripts cannot
    // reach it.
    EXPECT_TRUE(lookup(blocks.at(blocks.size() - 60).id.toString(QUuid::WithoutBraces).toUpper()).isEmpty());

    // A block that ran 1234 ms.
    TerminalCommandBlock timed;
    timed.startedAt = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    timed.endedAt = timed.startedAt.addMSecs(1234);
    // Calls the conversion directly, without the bus, so that fixed times give an exact result:
    // 1234 ms is 1.234 seconds.
    EXPECT_DOUBLE_EQ(TidewellScriptTab::commandRecord(timed).value("durationSeconds").toDouble(), 1.234);
}

// The switch guards the four commands that can type into a terminal. Opening and closing tabs does
// not depend on it.
TEST_F(ScriptingTest, CommandsThatTypeNeedTheInputSwitch)
{
    EXPECT_TRUE(property(applicationPath, applicationInterface, "ScriptInputAllowed").toBool());
    preferences->setAppleScriptInputEnabled(false);
    EXPECT_FALSE(property(applicationPath, applicationInterface, "ScriptInputAllowed").toBool());
    // Refused before any other check, so even a bad target or an empty text reads -31002.
    expectError(app("WriteText", {"echo hi", options({{"targetTab", "nonsense"}})}), Code::inputDisabled);
    // With the switch on, this key would be reported as unknown; here the switch has to win. The
    // shortcut and the empty command below work the same way.
    expectError(app("SendKey", {"F13", options()}), Code::inputDisabled);
    expectError(app("PlayShortcut", {"none", options()}), Code::inputDisabled);
    expectError(app("Execute", {"", options()}), Code::inputDisabled);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(host(i)->sent.isEmpty());
    // Opening and closing tabs still work.
    const QDBusMessage created = app("CreateTab", {options()});
    expectOk(created);
    EXPECT_EQ(workspace->tabs().size(), 4);
    // CloseTab takes its tab as a variant, so the object path returned by CreateTab is wrapped
    // once more before it is sent.
    expectOk(app("CloseTab", {QVariant::fromValue(QDBusVariant(created.arguments().value(0))), options({{"skipConfirmation", true}})}));
    EXPECT_EQ(workspace->tabs().size(), 3);

    // Without preferences the switch reads as allowed.
    registry->registerServices(workspace.get(), nullptr, ssh.get());
    EXPECT_TRUE(property(applicationPath, applicationInterface, "ScriptInputAllowed").toBool());
}

// Follows what arrives at the host byte by byte, then the ways a send can be refused. The tab
// count and the order of sends matter, since later checks compare the whole list.
TEST_F(ScriptingTest, TextAndKeysReachTheChosenTabAsScriptsWroteThem)
{
    expectOk(app("WriteText", {"  echo hi  ", options({{"targetTab", target(1)}})}));
    // Empty text is valid while the newline is on: it sends a bare carriage return, like pressing
    // Return.
    expectOk(app("WriteText", {"", options({{"targetTab", target(1)}})}));
    expectOk(app("WriteText", {"no newline", options({{"targetTab", target(1)}, {"newline", false}})}));
    // The key name is trimmed and matched without regard to case, and the target is a path given
    // as a plain string.
    expectOk(app("SendKey", {" Ctrl_C ", options({{"targetTab", QVariant(path(1))}})}));
    // One entry per call. WriteText keeps the surrounding spaces and ends with a carriage return,
    // not a line feed; Ctrl-C is the single byte 3.
    EXPECT_EQ(host(1)->sent, (QList<QByteArray>{"  echo hi  \r", "\r", "no newline", "\x03"}));
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
    // Without a target: the selected tab.
    expectOk(app("SendKey", {"up", options()}));
    EXPECT_EQ(host(1)->sent.last(), "\x1b[A");

    // With the newline switched off as well, there is nothing left to send.
    expectError(app("WriteText", {"", options({{"newline", false}})}), Code::emptyInput);
    expectError(app("SendKey", {" F13 ", options()}), Code::unknownKey, "F13");
    expectError(app("SendKey", {"", options()}), Code::unknownKey, "");
    // A named tab that is gone, or a value that names no tab, never reaches the selected tab;
    // the error names what the script asked for.
    const QString closedPath = path(2);
    const QVariant closed = target(2);
    ASSERT_TRUE(workspace->closeTab(tabs.at(2), true));
    expectError(app("WriteText", {"x", options({{"targetTab", closed}})}), Code::tabNotFound, closedPath);
    // Two tabs remain, so a tab at position 2 exists, yet the number is refused: targetTab does
    // not take positions, while CloseTab does.
    expectError(app("SendKey", {"enter", options({{"targetTab", 2}})}), Code::tabNotFound, "2");
    expectError(app("SendKey", {"enter", options({{"targetTab", "nonsense"}})}), Code::tabNotFound, "nonsense");
    // The four sends from the start plus the arrow key. The refused calls added nothing.
    EXPECT_EQ(host(1)->sent.size(), 5);

    // A refused send answers -31004 with the refusal, and the selection stays.
    workspace->select(tabs.at(1));
    host(0)->running = false;
    QElapsedTimer clock;
    clock.start();
    expectError(app("WriteText", {"late", options({{"targetTab", target(0)}})}), Code::sendFailed,
                TerminalToolError{TerminalToolError::Kind::processUnavailable, {}}.localizedDescription());
    // It waited for the process, and asked for its start.
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_GE(host(0)->startRequests, 1);
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());

    // A process that starts during the wait gets the input.
    QTimer::singleShot(300, [this] { host(0)->running = true; });
    // The timer fires after 300 ms, inside the wait of about three seconds. It can fire because
    // call() keeps the event loop running while the reply is pending.
    expectOk(app("WriteText", {"started", options({{"targetTab", target(0)}})}));
    // The text "late" from the refused call is absent: refused input is dropped, not kept for when
    // the process starts.
    EXPECT_EQ(host(0)->sent, QList<QByteArray>{"started\r"});
}

TEST_F(ScriptingTest, TabsAreOpenedAndClosedByPositionIdentifierOrPath)
{
    const QString folder = makeFolder("project");
    // Spaces around the directory are stripped before it becomes the tab's start folder.
    const QDBusMessage created = app("CreateTab", {options({{"directory", "  " + folder + "  "}})});
    expectOk(created);
    TerminalSession *fresh = workspace->tabs().last();
    EXPECT_EQ(created.arguments().value(0).value<QDBusObjectPath>().path(), TidewellScriptingRegistry::tabPath(fresh->id()));
    EXPECT_EQ(fresh->launchConfiguration().startDirectory(), folder);
    EXPECT_EQ(workspace->selectedID(), fresh->id());

    // Positions from 1 as numbers or digits, identifiers as exact text, tab paths.
    const auto close = [&](const QVariant &tab, bool skip = true) {
        return app("CloseTab", {QVariant::fromValue(QDBusVariant(tab)), options({{"skipConfirmation", skip}})});
    };
    // Four tabs are open, so 0 and 9 fall on either side of the valid positions 1 to 4.
    expectError(close(0), Code::tabNotFound, "0");
    expectError(close(QStringLiteral("9")), Code::tabNotFound, "9");
    const QString id = tabs.at(1)->id().toString(QUuid::WithoutBraces).toUpper();
    expectError(close(id.toLower()), Code::tabNotFound, id.toLower());
    // An empty value has no text to quote, so the error says "missing" instead.
    expectError(close(QString()), Code::tabNotFound, "missing");
    // Position 4 is the tab created above; the three tabs of the fixture stay.
    expectOk(close(4));
    EXPECT_EQ(workspace->tabs(), (QList<TerminalSession *>{tabs.at(0), tabs.at(1), tabs.at(2)}));
    expectOk(close(id));
    EXPECT_EQ(workspace->tabs(), (QList<TerminalSession *>{tabs.at(0), tabs.at(2)}));

    // A running command makes the workspace ask; a declined question is -31010.
    host(2)->foregroundProgram = true;
    tabs.at(2)->beginShellIntegrationCommand("sleep 100");
    confirmer->answer = false;
    expectError(close(target(2), false), Code::closeCancelled);
    EXPECT_EQ(workspace->tabs().size(), 2);
    // Counted here so that the close below, which skips the confirmation, can be shown to ask
    // nothing more although the command is still running.
    const qsizetype asked = confirmer->asked.size();
    EXPECT_GE(asked, 1);
    expectOk(close(target(2), true));
    EXPECT_EQ(confirmer->asked.size(), asked);
    EXPECT_EQ(workspace->tabs().size(), 1);
    // From the tab object: gone tab paths are unknown objects.
    confirmer->answer = true;
    // The call removes the very object it was made on, and its reply must still arrive.
    expectOk(call(path(0), tabInterface, "Close"));
    EXPECT_FALSE(workspace->tabs().contains(tabs.at(0)));
}

// Names are trimmed and compared without regard to case: "  prod  " finds PROD and " GREET " finds
// Greet. Errors quote the name the script gave.
TEST_F(ScriptingTest, ProfilesAndShortcutsAreFoundByNameAndProtectedShortcutsRefused)
{
    SSHConnectionProfile profile;
    profile.name = "PROD";
    profile.host = "prod.example";
    ssh->upsert(profile);
    // A name of spaces is empty after trimming and is refused before any lookup, with an error
    // other than the one for an unknown profile.
    expectError(app("OpenSSHProfile", {"   "}), Code::emptyInput);
    expectError(app("OpenSSHProfile", {"staging"}), Code::profileNotFound, "staging");
    const QDBusMessage opened = app("OpenSSHProfile", {"  prod  "});
    expectOk(opened);
    EXPECT_TRUE(workspace->tabs().last()->launchConfiguration().isSsh());
    EXPECT_EQ(opened.arguments().value(0).value<QDBusObjectPath>().path(),
              TidewellScriptingRegistry::tabPath(workspace->tabs().last()->id()));

    TerminalShortcut greet;
    greet.id = QUuid::createUuid();
    greet.title = "Greet";
    greet.createdAt = greet.updatedAt = QDateTime::currentDateTimeUtc();
    greet.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "echo hi\r", false, std::nullopt, {}));
    // A recorded password: sealed in the vault, never typed on a script's request.
    TerminalShortcut secret = greet;
    secret.id = QUuid::createUuid();
    secret.title = "Secret";
    // The text field stays empty and the flag marks the event as protected; the secret goes in
    // through the last argument.
    secret.events = {TerminalShortcutEvent(QUuid::createUuid(), 0, {}, true, std::nullopt, "hunter2\r")};
    workspace->addShortcut(secret);
    workspace->addShortcut(greet);
    // The shortcut added first is at index 1, so new shortcuts go to the front. The assertion
    // makes sure the protected one really is marked, or the refusal below would prove nothing.
    ASSERT_TRUE(workspace->shortcuts().at(1).hasProtectedInput);
    expectError(app("PlayShortcut", {"nothing", options()}), Code::shortcutNotFound, "nothing");
    expectError(app("PlayShortcut", {"secret", options()}), Code::shortcutProtected);
    expectError(app("PlayShortcut", {"greet", options({{"targetTab", QVariant::fromValue(QDBusObjectPath("/nowhere"))}})}),
                Code::tabNotFound, "/nowhere");
    // No shell in the tab reported its prompt: the user is asked first, and says yes.
    host(1)->typeAtUnreportedPrompt = true;
    expectOk(app("PlayShortcut", {" GREET ", options({{"targetTab", target(1)}})}));
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
    // Playback goes on after the reply, so the text is waited for. The pieces are joined because
    // the check does not depend on how the input is split.
    EXPECT_TRUE(waitFor([&] { return host(1)->sent.join().contains("echo hi"); }));
    EXPECT_EQ(host(1)->typingQuestions, QStringList{"Greet"});
}

TEST_F(ScriptingTest, ExecuteAnswersWithTheFirstNewCommandOnceItHasSettled)
{
    // An older block that finishes meanwhile is not the answer.
    tabs.at(1)->beginShellIntegrationCommand("make");
    // Built by hand instead of through app(), which would wait for the reply; the test has to
    // finish commands while Execute is pending.
    QDBusMessage message = QDBusMessage::createMethodCall(service, applicationPath, applicationInterface, "Execute");
    message.setArguments({"  false  ", options({{"targetTab", target(1)}, {"timeout", 30}})});
    // The bus allows 60 seconds and the command 30, so the command's own limit would end the wait
    // first.
    QDBusPendingCall pending = client->asyncCall(message, 60000);
    // Execute trims the command, unlike WriteText. Waiting until it is typed makes sure that
    // "make" finishes while Execute is already watching.
    ASSERT_TRUE(waitFor([&] { return host(1)->sent.contains("false\r"); }));
    tabs.at(1)->finishActiveCommandBlock(0, TerminalCommandCompletionSource::shellIntegration);
    // Long enough for several looks at the tab, during which the end of the older block must not
    // be taken as the answer.
    QTest::qWait(600);
    EXPECT_FALSE(pending.isFinished());
    QElapsedTimer clock;
    clock.start();
    finishCommand(tabs.at(1), "false", 3);
    ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
    // Reported on the second look that saw it finished.
    EXPECT_GE(clock.elapsed(), 240);
    const QDBusMessage reply = pending.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QVariantMap result = qdbus_cast<QVariantMap>(reply.arguments().value(0).value<QDBusArgument>());
    EXPECT_EQ(result.value("succeeded"), false);
    EXPECT_EQ(result.value("exitCode").toInt(), 3);
    // QMap returns its keys sorted, so this checks the exact set of entries whatever order they
    // were added in.
    EXPECT_EQ(result.keys(), (QStringList{"commandOutput", "durationSeconds", "exitCode", "succeeded"}));
    EXPECT_GE(result.value("durationSeconds").toDouble(), 0.0);

    // Exit code 0 succeeds; a block without an exit code does not.
    for (const std::optional<qint32> exitCode : {std::optional<qint32>(0), std::optional<qint32>()}) {
        QDBusMessage next = QDBusMessage::createMethodCall(service, applicationPath, applicationInterface, "Execute");
        next.setArguments({"true", options({{"targetTab", target(0)}})});
        // The host keeps what the first round sent, so the second round has to wait for the count
        // to grow, not for the list to be non-empty.
        const qsizetype sent = host(0)->sent.size();
        QDBusPendingCall waiting = client->asyncCall(next, 60000);
        ASSERT_TRUE(waitFor([&] { return host(0)->sent.size() > sent; }));
        finishCommand(tabs.at(0), "true", exitCode);
        ASSERT_TRUE(waitFor([&] { return waiting.isFinished(); }));
        const QVariantMap record = qdbus_cast<QVariantMap>(waiting.reply().arguments().value(0).value<QDBusArgument>());
        // An empty optional does not equal 0, so a missing exit code counts as a failure and is
        // reported as -1.
        EXPECT_EQ(record.value("succeeded").toBool(), exitCode == 0);
        EXPECT_EQ(record.value("exitCode").toInt(), exitCode.value_or(-1));
    }

    expectError(app("Execute", {"   ", options()}), Code::emptyInput);
}

TEST_F(ScriptingTest, ExecuteEndsWithATimeOutOrWhenItsTabCloses)
{
    QElapsedTimer clock;
    clock.start();
    // A time-out of 0 is raised to the minimum of one second, which the elapsed time below
    // confirms.
    expectError(app("Execute", {"sleep 100", options({{"targetTab", target(1)}, {"timeout", 0}})}), Code::timeout);
    EXPECT_GE(clock.elapsed(), 1000);
    // The command stays typed.
    EXPECT_EQ(host(1)->sent, QList<QByteArray>{"sleep 100\r"});

    QDBusMessage message = QDBusMessage::createMethodCall(service, applicationPath, applicationInterface, "Execute");
    message.setArguments({"sleep 100", options({{"targetTab", target(2)}})});
    QDBusPendingCall pending = client->asyncCall(message, 60000);
    ASSERT_TRUE(waitFor([&] { return !host(2)->sent.isEmpty(); }));
    // Read before closing, because the error must name the tab by its identifier even though the
    // tab is gone.
    const QString id = tabs.at(2)->id().toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(workspace->closeTab(tabs.at(2), true));
    ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
    expectError(pending.reply(), Code::tabNotFound, id);
}

TEST_F(ScriptingTest, WithoutAWorkspaceEveryCommandSaysSo)
{
    // Only the workspace is withdrawn; preferences with input allowed stay, so the errors below
    // come from the missing workspace and not from the switch.
    registry->registerServices(nullptr, preferences.get(), ssh.get());
    EXPECT_TRUE(tabPaths().isEmpty());
    // D-Bus has no empty object path, so the root path stands for "no tab".
    EXPECT_EQ(property(applicationPath, applicationInterface, "SelectedTab").value<QDBusObjectPath>().path(), "/");
    expectError(app("CreateTab", {options()}), Code::noWorkspace);
    expectError(app("CloseTab", {QVariant::fromValue(QDBusVariant(1)), options()}), Code::noWorkspace);
    expectError(app("OpenSSHProfile", {"prod"}), Code::noWorkspace);
    expectError(app("PlayShortcut", {"x", options()}), Code::noWorkspace);
    // Commands that type look for a tab first: with no target given and no workspace, the error
    // names the "selected" tab.
    expectError(app("WriteText", {"x", options()}), Code::tabNotFound, "selected");
}

// Both conditions are needed: a new shortcut has no events and is refused, one event makes it
// playable, and the protected flag refuses it again.
TEST(ScriptingPolicy, OnlyShortcutsWithStepsAndNoProtectedInputArePlayable)
{
    TerminalShortcut shortcut;
    EXPECT_FALSE(TidewellScriptingPolicy::canPlayShortcut(shortcut));
    shortcut.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "ls\r", false, std::nullopt, {}));
    EXPECT_TRUE(TidewellScriptingPolicy::canPlayShortcut(shortcut));
    shortcut.hasProtectedInput = true;
    EXPECT_FALSE(TidewellScriptingPolicy::canPlayShortcut(shortcut));
}

TEST(ScriptingPolicy, ExecuteTimeOutsAreBetweenOneSecondAndAnHour)
{
    // No value gives the default of 120 seconds. Others are held between 1 and 3600: -5 and 0
    // become 1, 600 stays, and 7200 becomes 3600.
    const QList<std::pair<std::optional<qint64>, double>> cases = {
        {std::nullopt, 120}, {0, 1}, {1, 1}, {-5, 1}, {2, 2}, {600, 600}, {3600, 3600}, {7200, 3600}};
    // The results are whole numbers, which a double holds exactly, so plain equality is enough. In
    // a failure message -999 marks the case without a value.
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(TidewellScriptingPolicy::executeTimeout(seconds), expected) << seconds.value_or(-999);
}

}  // namespace
