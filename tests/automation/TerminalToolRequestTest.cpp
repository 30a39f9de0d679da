#include "automation/TerminalToolRequest.h"
#include "platform/L10n.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalToolRequest, DecodesEveryMemberAndIgnoresUnknownOnes)
{
    const QByteArray json = R"({"id":"A1","action":"input","tab":"2","text":"ls","key":"enter","bytes":[0,65,255],
        "directory":"/tmp","profile":"db","shortcut":"deploy","tunnelName":"web","targetHost":"10.0.0.2",
        "targetPort":8080,"localPort":18080.0,"clientID":"orvex-cli","authToken":"abc","timeout":7.5,
        "comment":"not a member","nested":{"x":[1,2]}})";
    QString error;
    const std::optional<TerminalToolRequest> request = TerminalToolRequest::decode(json, &error);
    ASSERT_TRUE(request) << error.toStdString();
    EXPECT_EQ(request->id, "A1");
    EXPECT_EQ(request->action, "input");
    EXPECT_EQ(request->tab, "2");
    EXPECT_EQ(request->text, "ls");
    EXPECT_EQ(request->key, "enter");
    EXPECT_EQ(request->bytes, QByteArray("\x00\x41\xff", 3));
    EXPECT_EQ(request->directory, "/tmp");
    EXPECT_EQ(request->profile, "db");
    EXPECT_EQ(request->shortcut, "deploy");
    EXPECT_EQ(request->tunnelName, "web");
    EXPECT_EQ(request->targetHost, "10.0.0.2");
    EXPECT_EQ(request->targetPort, 8080);
    EXPECT_EQ(request->localPort, 18080);
    EXPECT_EQ(request->clientID, "orvex-cli");
    EXPECT_EQ(request->authToken, "abc");
    EXPECT_EQ(request->timeoutSeconds(), 7.5);
}

TEST(TerminalToolRequest, OnlyIdAndActionAreRequiredAndNullIsAbsent)
{
    const std::optional<TerminalToolRequest> minimal = TerminalToolRequest::decode(R"({"id":"x","action":"list_shortcuts"})");
    ASSERT_TRUE(minimal);
    TerminalToolRequest expected;
    expected.id = QStringLiteral("x");
    expected.action = QStringLiteral("list_shortcuts");
    EXPECT_EQ(*minimal, expected);
    EXPECT_EQ(minimal->timeoutSeconds(), TerminalToolRequest::defaultTimeoutSeconds);

    const std::optional<TerminalToolRequest> nulls =
        TerminalToolRequest::decode(R"({"id":"x","action":"input","text":null,"bytes":null,"targetPort":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->text);
    EXPECT_FALSE(nulls->bytes);
    EXPECT_FALSE(nulls->targetPort);
}

TEST(TerminalToolRequest, AMemberOfAnotherTypeFailsTheWholeRequest)
{
    struct Case {
        QByteArray json;
        const char *member;  // nullptr: not about a member
    };
    const QList<Case> cases{
        {R"({"action":"input"})", "id"},
        {R"({"id":"x"})", "action"},
        {R"({"id":7,"action":"input"})", "id"},
        {R"({"id":"x","action":"input","targetPort":"8080"})", "targetPort"},
        {R"({"id":"x","action":"input","localPort":80.5})", "localPort"},
        {R"({"id":"x","action":"input","bytes":[1,256]})", "bytes"},
        {R"({"id":"x","action":"input","bytes":[-1]})", "bytes"},
        {R"({"id":"x","action":"input","bytes":[1.5]})", "bytes"},
        {R"({"id":"x","action":"input","bytes":"AQI="})", "bytes"},
        {R"({"id":"x","action":"input","text":42})", "text"},
        {R"({"id":"x","action":"input","tab":2})", "tab"},
        {R"({"id":"x","action":"input","timeout":0})", "timeout"},
        {R"({"id":"x","action":"input","timeout":-3})", "timeout"},
        {R"({"id":"x","action":"input","timeout":"3"})", "timeout"},
        {R"({"id":"x","action":"input")", nullptr},
        {R"(["id","action"])", nullptr},
        {"", nullptr},
        {"\xff\xfe{}", nullptr},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(TerminalToolRequest::decode(c.json, &error)) << c.json.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.json.toStdString();
        if (c.member) {
            EXPECT_EQ(error, L10n::format("tools.error.request_member", QString::fromLatin1(c.member))) << c.json.toStdString();
        }
    }
}

}  // namespace
