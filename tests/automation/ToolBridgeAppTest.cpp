// The real application under Xvfb with real bash tabs, driven only through the tool folder,
// as an outside program would: it reads the published state, drops request files and reads
// the answers. The access token lives in the Secret Service of the test session.
#include "AutomationAppFixture.h"
#include "AutomationTestPrinters.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestKeyring.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolPaths.h"
#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>

namespace ToolBridgeAppTestCases {

// The longest a single wait may take, one minute. A wait ends as soon as its condition holds, so
// the full time is spent only when something has gone wrong.
constexpr int patienceMs = 60000;

// Runs the event loop while it polls the condition, and returns false once patienceMs has passed.
// It reports nothing itself, so callers have to check the result.
bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patienceMs); }

// Gives each test its own display, application process and token. m_xvfb is declared before m_app,
// so the display outlives the process object when the members are destroyed in reverse order.
class ToolBridgeAppTest : public ::testing::Test
{
protected:
    // The defaults, the pairing and the shortcut are all in place before the application starts. A
    // failed assertion here skips the test body, but TearDown still runs, perhaps with an
    // application that was never started.
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        ASSERT_FALSE(m_xvfb.display().isEmpty()) << "Xvfb did not start";
        // Writes by paired clients are allowed; the client is paired (its token is in the
        // keyring, where the command-line client reads it).
        TestFiles::write(AppPaths::defaultsFile(), R"({"tools.writeEnabled": true})");
        // Pairing has to come first, because the next line reads the token from the keyring.
        ASSERT_TRUE(TerminalToolAccess::pair(TerminalToolAccess::cliClientID()));
        m_token = TidewellKeychain::read(TerminalToolAccess::cliClientID(), TerminalToolAccess::keychainService());
        ASSERT_EQ(m_token.size(), 64);
        // A recorded shortcut to play.
        TerminalShortcut greet;
        greet.id = QUuid::createUuid();
        greet.title = QStringLiteral("Greet");
        greet.createdAt = greet.updatedAt = QDateTime::currentDateTimeUtc();
        // The shell works out 40+2 itself, so "shortcut-42" can come only from its output and not
        // from the echo of the typed line. The \r stands for the Return key.
        greet.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "echo shortcut-$((40+2))\r", false, std::nullopt, {}));
        ASSERT_TRUE(TerminalShortcutStore::save({greet}));

        startApp(m_app, m_xvfb.display());
        ASSERT_TRUE(m_app.waitForStarted());
    }

    // Stops the application before its client loses the pairing, so no request is judged halfway
    // through the change.
    void TearDown() override
    {
        stopApp(m_app);
        TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
    }

    // Reads the file anew on each call, so two calls may see two different states. Text that does
    // not parse gives an empty object, which makes a polling wait simply try again.
    QJsonObject state() const { return QJsonDocument::fromJson(TestFiles::read(TerminalToolPaths::statePath())).object(); }

    QJsonArray tabs() const { return state().value("tabs").toArray(); }

    // Waits until the state shows a tab (by index from 1) whose history has the text.
    bool historyShows(int index, const QString &text)
    {
        // The index counts from 1 and the array from 0: index 2 needs a size of at least 2 and
        // reads at(1). The size is checked first, on the same snapshot, so a tab that has not
        // appeared yet means "not yet".
        return waitFor([&] {
            const QJsonArray list = tabs();
            return list.size() >= index && list.at(index - 1).toObject().value("history").toString().contains(text);
        });
    }

    // Writes a request as a client does (a temporary name, then the final one) and returns
    // the answer once it is there.
    QJsonObject request(QJsonObject members, bool authorized = true, const QString &fileName = {})
    {
        // A string id from the caller is kept, otherwise a new one is made. The id also names the
        // file unless fileName is given, which a test needs when the id itself cannot be a file
        // name.
        const QString id = members.value("id").isString() ? members.value("id").toString()
                                                           : QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!members.contains("id"))
            members.insert("id", id);
        // These two inserts replace whatever clientID and authToken the caller passed. A test that
        // sends its own credentials must therefore pass authorized as false.
        if (authorized) {
            members.insert("clientID", TerminalToolAccess::cliClientID());
            members.insert("authToken", m_token);
        }
        // A failed assertion inside put() leaves only put(), so the code goes on to wait for an
        // answer and fails there as well.
        put(fileName.isEmpty() ? id : fileName, QJsonDocument(members).toJson(QJsonDocument::Compact));
        return answer(fileName.isEmpty() ? id : fileName);
    }

    // The rename within one folder puts the finished file in place in one step, so no reader finds
    // a half-written .json. QFile::rename does not overwrite, so a request of the same name still
    // lying there fails the assertion. ASSERT_TRUE is also why this returns void.
    void put(const QString &name, const QByteArray &data)
    {
        const QString temporary = TerminalToolPaths::requestsPath() + "/." + name + ".part";
        TestFiles::write(temporary, data);
        ASSERT_TRUE(QFile::rename(temporary, TerminalToolPaths::requestsPath() + "/" + name + ".json"));
    }

    // Returns the response and deletes its file, so that a later wait for the same name cannot be
    // met by an old answer.
    QJsonObject answer(const QString &name)
    {
        const QString path = TerminalToolPaths::responsesPath() + "/" + name + ".json";
        // EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
        // time-out the test is marked failed and the code carries on with what it can read.
        EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(path); })) << name.toStdString();
        const QJsonObject response = QJsonDocument::fromJson(TestFiles::read(path)).object();
        QFile::remove(path);
        return response;
    }

    // The log holds one JSON object per line. Splitting "a\nb\n" gives three pieces, the last one
    // empty, which is why empty pieces are skipped.
    QList<QJsonObject> audit() const
    {
        QList<QJsonObject> lines;
        for (const QByteArray &line : TestFiles::read(TerminalToolAccess::auditLogPath()).split('\n')) {
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }

    // The state file as python3's own JSON reader sees it; "" when every check passed.
    static QString pythonCheck(const QString &script)
    {
        QProcess python;
        // With -c the script finds the state path in sys.argv[1], since sys.argv[0] is "-c".
        python.start(QStringLiteral("python3"), {"-c", script, TerminalToolPaths::statePath()});
        // False also when python3 could not be started. The text returned is not empty, so the
        // caller's comparison with an empty string fails.
        if (!python.waitForFinished(patienceMs))
            return QStringLiteral("python3 did not finish");
        // Error output is included, so a traceback counts as a problem too. Trimming removes the
        // bare newline that print writes for an empty list.
        return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
    }

    XvfbDisplay m_xvfb;
    QProcess m_app;
    QString m_token;
};

TEST_F(ToolBridgeAppTest, AnOutsideProgramReadsTheStateAndDrivesRealBashTabs)
{
    // The state appears with the first tab's shell at its prompt.
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray list = tabs();
        return list.size() == 1 && list.at(0).toObject().value("shellName").toString() == "bash";
    })) << TestFiles::read(TerminalToolPaths::statePath()).left(2000).toStdString();
    // A snapshot from this moment; its id is compared later with the tab named in the answer.
    QJsonObject first = tabs().at(0).toObject();
    EXPECT_EQ(first.value("state").toString(), "running");
    EXPECT_TRUE(first.value("isSelected").toBool());
    EXPECT_GT(first.value("columns").toInt(), 20);
    EXPECT_EQ(state().value("selectedTabID").toString(), first.value("id").toString());

    // Input, as typed: the answer names the tab, the output reaches the published history.
    QJsonObject response = request({{"action", "input"}, {"text", "echo tool-$((6*7))\r"}});
    ASSERT_TRUE(response.value("ok").toBool()) << response.value("error").toString().toStdString();
    EXPECT_EQ(response.value("tabID").toString(), first.value("id").toString());
    // The echo of the typed line shows $((6*7)), so "tool-42" proves that bash ran it.
    ASSERT_TRUE(historyShows(1, "tool-42"));

    // A secret the shell prints is never published as it is.
    const QString secret = QStringLiteral("ghp_") + QString(36, QLatin1Char('Q'));
    // The token is the prefix and 36 times Q. The script below looks for 20 in a row, so a token
    // masked only in part is caught as well.
    response = request({{"action", "input"}, {"text", "echo GITHUB_TOKEN=" + secret + "; echo done-secret\r"}});
    ASSERT_TRUE(response.value("ok").toBool());
    ASSERT_TRUE(historyShows(1, "done-secret"));
    const QString verdict = pythonCheck(QStringLiteral(R"(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
state = json.loads(text)
problems = []
def walk(value, path):
    if value is None:
        problems.append("null at " + path)
    elif isinstance(value, dict):
        for k, v in value.items(): walk(v, path + "." + k)
    elif isinstance(value, list):
        for i, v in enumerate(value): walk(v, path + "[%d]" % i)
walk(state, "$")
if state["schemaVersion"] != 1 or state["app"] != "Orvex": problems.append("header")
if "QQQQQQQQQQQQQQQQQQQQ" in text: problems.append("secret published")
tab = state["tabs"][0]
if "[REDACTED]" not in tab["history"]: problems.append("history not masked")
if not any("[REDACTED]" in b["command"] for b in tab["commandBlocks"]): problems.append("command not masked")
if not isinstance(tab["commandDiagnostics"]["failedCommandCount"], int): problems.append("diagnostics")
print("\n".join(problems))
)"));
    // The script prints one line for each problem, so a failure here lists them all at once.
    EXPECT_EQ(verdict, QString());

    // A shortcut plays into the tab; a key ends a running program.
    response = request({{"action", "play_shortcut"}, {"shortcut", "greet"}, {"tab", "1"}});
    // The shortcut was saved as "Greet" and is asked for as "greet", so the lookup must not depend
    // on case.
    ASSERT_TRUE(response.value("ok").toBool()) << response.value("error").toString().toStdString();
    ASSERT_TRUE(historyShows(1, "shortcut-42"));
    ASSERT_TRUE(request({{"action", "input"}, {"text", "sleep 600\r"}}).value("ok").toBool());
    // The key must wait until sleep is reported as running. Sent earlier, Ctrl-C could reach the
    // shell at its prompt and there would be no running program to interrupt.
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray blocks = tabs().at(0).toObject().value("commandBlocks").toArray();
        return !blocks.isEmpty() && blocks.last().toObject().value("command") == "sleep 600"
               && blocks.last().toObject().value("commandLifecycleState") == "running";
    }));
    ASSERT_TRUE(request({{"action", "send_key"}, {"key", "ctrl_c"}}).value("ok").toBool());
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray blocks = tabs().at(0).toObject().value("commandBlocks").toArray();
        return blocks.last().toObject().value("commandLifecycleState") == "interrupted";
    }));

    // A second tab in the same folder: the two share their title.
    response = request({{"action", "create_tab"}, {"directory", QDir::homePath()}});
    ASSERT_TRUE(response.value("ok").toBool()) << response.value("error").toString().toStdString();
    // Waits for the second shell as well as for the tab, because the next request types into it.
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray list = tabs();
        return list.size() == 2 && list.at(1).toObject().value("shellName").toString() == "bash";
    }));
    ASSERT_TRUE(request({{"action", "input"}, {"tab", "2"}, {"text", "cd ~; echo second-tab\r"}}).value("ok").toBool());
    ASSERT_TRUE(historyShows(2, "second-tab"));
    ASSERT_TRUE(request({{"action", "input"}, {"tab", "1"}, {"text", "cd ~\r"}}).value("ok").toBool());
    QString sharedTitle;
    // The lambda leaves the title it compared last in sharedTitle, and the ambiguous request
    // further down uses it as its tab.
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray list = tabs();
        sharedTitle = list.at(0).toObject().value("title").toString();
        return list.size() == 2 && sharedTitle == list.at(1).toObject().value("title").toString();
    }));

    // Hostile requests: none of them runs, each is refused and audited.
    const qsizetype auditBefore = audit().size();
    // Each request carries its own number, so a leak tells which one ran, and all share the word
    // that the checks at the end search for.
    const auto hostile = [](int n) { return QStringLiteral("echo HOSTILE-%1\r").arg(n); };
    // A known client with a token of the right length but the wrong content. It goes out with
    // authorized false, otherwise request() would put the real token in.
    QJsonObject forged{{"id", "forged"}, {"action", "input"}, {"text", hostile(1)}, {"clientID", "orvex-cli"},
                       {"authToken", QString(64, QLatin1Char('0'))}};
    EXPECT_EQ(request(forged, false).value("error").toString(), L10n::string("tools.error.access_denied"));
    // Expired: written 30 s before the bridge sees it, with the default time-out.
    {
        // Written by hand instead of through put(), because the file's time must be set back
        // between the writing and the rename.
        QJsonObject late{{"id", "late"}, {"action", "input"}, {"text", hostile(2)}, {"clientID", "orvex-cli"},
                         {"authToken", m_token}};
        const QString temporary = TerminalToolPaths::requestsPath() + "/.late.part";
        TestFiles::write(temporary, QJsonDocument(late).toJson());
        struct timeval times[2];
        ::gettimeofday(&times[0], nullptr);
        // utimes takes the access time and then the modification time, and both are set 30 s back.
        // The rename keeps the modification time, so the file is already old when it appears under
        // its final name.
        times[0].tv_sec -= 30;
        times[1] = times[0];
        ASSERT_EQ(::utimes(QFile::encodeName(temporary).constData(), times), 0);
        ASSERT_TRUE(QFile::rename(temporary, TerminalToolPaths::requestsPath() + "/late.json"));
        // The error names the limit of 3 seconds, which an age of 30 is well past.
        EXPECT_EQ(answer("late").value("error").toString(), L10n::format("tools.error.request_expired", QStringLiteral("3")));
    }
    // Only the closing brace is missing. The answer is still found under the file's name.
    put("malformed", "{\"id\":\"malformed\",\"action\":\"input\",\"text\":\"" + hostile(3).toUtf8() + "\"");
    EXPECT_FALSE(answer("malformed").value("ok").toBool());
    const QString target = QDir::homePath() + "/request-elsewhere.json";
    // A complete request with the real token, so that the link is the only reason left to refuse
    // it.
    TestFiles::write(target, QJsonDocument(QJsonObject{{"id", "linked"}, {"action", "input"}, {"text", hostile(4)},
                                                       {"clientID", "orvex-cli"}, {"authToken", m_token}})
                                 .toJson());
    ASSERT_TRUE(QFile::link(target, TerminalToolPaths::requestsPath() + "/linked.json"));
    EXPECT_EQ(answer("linked").value("error").toString(), L10n::string("tools.error.request_not_file"));
    // Whatever happens to the link, the file it points to must stay.
    EXPECT_TRUE(QFileInfo::exists(target));
    // The id holds a slash and cannot name the file, so "dots" does, and the answer is looked up
    // under that name.
    EXPECT_EQ(request({{"id", "../escaped"}, {"action", "input"}, {"text", hostile(5)}}, true, "dots")
                  .value("error")
                  .toString(),
              L10n::string("tools.error.request_invalid_id"));
    // A response path built from this id would lead one folder up, out of the responses folder.
    EXPECT_FALSE(QFileInfo::exists(TerminalToolPaths::rootPath() + "/escaped.json"));
    {
        QFile huge(TerminalToolPaths::requestsPath() + "/.huge.part");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        const QByteArray start = "{\"id\":\"huge\",\"action\":\"input\",\"text\":\"" + hostile(6).toUtf8() + "\",\"pad\":\"";
        huge.write(start);
        // 50 MiB of padding inside well-formed JSON, against a limit of 1 MiB (1,048,576 bytes).
        huge.write(QByteArray(50 * 1024 * 1024, 'x'));
        huge.write("\"}");
        // Closing writes out what is still buffered, so the file has its full size before it is
        // renamed.
        huge.close();
        ASSERT_TRUE(QFile::rename(huge.fileName(), TerminalToolPaths::requestsPath() + "/huge.json"));
        EXPECT_EQ(answer("huge").value("error").toString(), L10n::format("tools.error.request_too_large", qint64(1024 * 1024)));
    }
    // Both tabs carry this title, so it cannot pick one of them.
    EXPECT_EQ(request({{"action", "input"}, {"tab", sharedTitle}, {"text", hostile(7)}}).value("error").toString(),
              L10n::format("tools.error.tab_ambiguous", sharedTitle));

    // A request after them runs; by then none of them has.
    ASSERT_TRUE(request({{"action", "input"}, {"tab", "1"}, {"text", "echo after-$((1+1))\r"}}).value("ok").toBool());
    ASSERT_TRUE(historyShows(1, "after-2"));
    // Looks at both tabs, since the text could have landed in either.
    for (const QJsonValue tab : tabs())
        EXPECT_FALSE(tab.toObject().value("history").toString().contains("HOSTILE")) << tab.toObject().value("title").toString().toStdString();

    const QList<QJsonObject> lines = audit();
    // Eight requests since auditBefore: forged, late, malformed, linked, dots, huge, the ambiguous
    // title and the last input.
    ASSERT_EQ(lines.size(), auditBefore + 8);
    QStringList results;
    // Starts at auditBefore to leave out the lines of the accepted requests above.
    for (qsizetype i = auditBefore; i < lines.size(); ++i)
        results.append(lines.at(i).value("result").toString());
    // Seven refusals (the ambiguous one passed the access check and was refused after it),
    // then the last input.
    EXPECT_EQ(results, (QStringList{"denied", "denied", "denied", "denied", "denied", "denied", "authorized", "authorized"}));
    // Searches the raw text instead of the parsed lines, so that the token or a typed text is
    // found in whatever member it might stand.
    const QByteArray auditText = TestFiles::read(TerminalToolAccess::auditLogPath());
    EXPECT_FALSE(auditText.contains(m_token.toLatin1()));
    EXPECT_FALSE(auditText.contains("HOSTILE"));
    EXPECT_FALSE(auditText.contains("echo"));
}

}  // namespace ToolBridgeAppTestCases
