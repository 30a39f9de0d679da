#include "WorkspaceTestSupport.h"

#include "platform/L10n.h"

namespace {

// Three tabs on fake hosts; the first has a running process.
class WorkspaceToolInputTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        workspace = make(false, [this](TerminalSession &session) {
            auto host = std::make_unique<FakeHost>(session);
            hosts.append(host.get());
            return host;
        });
        workspace->newTab();
        workspace->newTab();
        ASSERT_EQ(workspace->tabs().size(), 3);
        tabs = workspace->tabs();
        workspace->select(tabs.at(0));
    }

    FakeHost *hostOf(TerminalSession *tab) { return static_cast<FakeHost *>(tab->controller()); }

    std::unique_ptr<TerminalWorkspace> workspace;
    QList<FakeHost *> hosts;
    QList<TerminalSession *> tabs;
};

TEST_F(WorkspaceToolInputTest, SelectorsFindTabsByTheirRules)
{
    // Titles as the tab shows them (and the tool state lists them): its folder's name. The
    // first tab's title is the start of the second one's identifier, which the title wins.
    const QString secondID = tabs.at(1)->id().toString(QUuid::WithoutBraces);
    tabs.at(2)->setCurrentDirectory(QStringLiteral("/srv/build log"));
    tabs.at(0)->setCurrentDirectory(QStringLiteral("/srv/") + secondID.left(9).toLower());
    ASSERT_EQ(tabs.at(2)->tabTitle(), QStringLiteral("build log"));
    struct Case {
        std::optional<QString> selector;
        int index;  // -1: not found
    };
    QList<Case> cases{
        {std::nullopt, 0},     {QString(), 0},          {QStringLiteral(" selected "), 0}, {QStringLiteral("2"), 1},
        {QStringLiteral("+3"), 2}, {QStringLiteral("002"), 1}, {secondID.toUpper(), 1},     {secondID.left(10), 1},
        {QStringLiteral("no such tab"), -1}, {QStringLiteral("Selected"), -1}, {QStringLiteral("build log"), 2},
        {secondID.toLower(), 1}, {secondID.left(10).toLower(), 1}, {secondID.left(9).toLower(), 0},
        {QStringLiteral("Build Log"), -1}, {QStringLiteral("-1"), -1}, {QStringLiteral("9"), -1},
    };
    // The same start in the other letter case is no title: the identifier's (when it has letters).
    if (secondID.left(9).toUpper() != secondID.left(9).toLower())
        cases.append({secondID.left(9).toUpper(), 1});
    for (const Case &c : cases) {
        TerminalToolError error;
        TerminalSession *found = workspace->resolveTab(c.selector, &error);
        if (c.index < 0) {
            EXPECT_EQ(found, nullptr) << c.selector->toStdString();
            EXPECT_EQ(error.kind, TerminalToolError::Kind::tabNotFound);
            EXPECT_EQ(error.text, c.selector->trimmed());
        } else {
            EXPECT_EQ(found, tabs.at(c.index)) << c.selector.value_or("(none)").toStdString();
        }
    }
}

TEST_F(WorkspaceToolInputTest, ASelectorMatchingSeveralTabsIsAmbiguous)
{
    tabs.at(0)->setCurrentDirectory(QStringLiteral("/srv/server"));
    tabs.at(2)->setCurrentDirectory(QStringLiteral("/home/server"));
    TerminalToolError error;
    EXPECT_EQ(workspace->resolveTab(QStringLiteral(" server "), &error), nullptr);
    EXPECT_EQ(error.kind, TerminalToolError::Kind::ambiguousTab);
    EXPECT_EQ(error.localizedDescription(), L10n::format("tools.error.tab_ambiguous", QStringLiteral("server")));
    hostOf(tabs.at(0))->running = true;
    EXPECT_EQ(workspace->sendInput(QStringLiteral("server"), "rm -rf build\r", &error), nullptr);
    EXPECT_TRUE(hostOf(tabs.at(0))->sent.isEmpty());

    // New tabs until two identifiers start with the same letter (a digit would be a position).
    const auto sharedLetter = [&]() -> std::optional<QChar> {
        QHash<QChar, int> firstLetters;
        for (TerminalSession *tab : workspace->tabs()) {
            const QChar first = tab->id().toString(QUuid::WithoutBraces).at(0);
            if (first.isLetter() && ++firstLetters[first] > 1)
                return first;
        }
        return std::nullopt;
    };
    while (!sharedLetter() && workspace->tabs().size() < 100)
        workspace->newTab();
    ASSERT_TRUE(sharedLetter());
    EXPECT_EQ(workspace->resolveTab(QString(*sharedLetter()).toUpper(), &error), nullptr);
    EXPECT_EQ(error.kind, TerminalToolError::Kind::ambiguousTab);
    // The whole identifier, or a number, still names one tab.
    TerminalSession *last = workspace->tabs().last();
    EXPECT_EQ(workspace->resolveTab(last->id().toString(QUuid::WithoutBraces).toLower()), last);
    EXPECT_EQ(workspace->resolveTab(QString::number(workspace->tabs().size())), last);
}

// The user may be typing in the selected tab: a tool's input goes to its own tab and leaves
// the selection, and so the keyboard, where it was.
TEST_F(WorkspaceToolInputTest, InputReachesARunningTabAsItIsAndLeavesTheSelection)
{
    hostOf(tabs.at(1))->running = true;
    TerminalToolError error;
    EXPECT_EQ(workspace->sendInput(QStringLiteral("2"), "ls -la", &error), tabs.at(1));
    EXPECT_EQ(hostOf(tabs.at(1))->sent, QList<QByteArray>{"ls -la"}) << "nothing added";
    EXPECT_EQ(workspace->selectedID(), tabs.at(0)->id());
    workspace->select(tabs.at(1));

    // A tab whose process does not run takes nothing, and the selection stays.
    EXPECT_EQ(workspace->sendInput(QStringLiteral("3"), "pwd", &error), nullptr);
    EXPECT_EQ(error.kind, TerminalToolError::Kind::processUnavailable);
    EXPECT_EQ(error.localizedDescription(), L10n::string("tools.error.process_unavailable"));
    EXPECT_GE(hostOf(tabs.at(2))->startRequests, 1) << "its start was asked for";
    EXPECT_TRUE(hostOf(tabs.at(2))->sent.isEmpty());
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
}

}  // namespace

namespace {

// A tab in a panel of its own is listed after the window's tabs, so a tool reaches it by that
// position, by its identifier or its title; input leaves its panel where it is and the
// window's selection as it was.
TEST_F(WorkspaceToolInputTest, ADetachedTabIsReachedByThePositionTheToolStateListsItAt)
{
    TerminalSession *detached = workspace->detachTab(tabs.at(2));
    ASSERT_EQ(detached, tabs.at(2));
    // Owned here from now on, as the panel owns it in the app.
    std::unique_ptr<TerminalSession> held(detached);
    detached->setCurrentDirectory(QStringLiteral("/srv/panel shell"));
    hostOf(detached)->running = true;
    QList<TerminalSession *> shown;
    QObject::connect(workspace.get(), &TerminalWorkspace::detachedTabShowRequested,
                     [&shown](TerminalSession *tab) { shown.append(tab); });
    const std::optional<QUuid> selected = workspace->selectedID();
    for (const QString &selector :
         {QStringLiteral("3"), detached->id().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("panel shell")}) {
        TerminalToolError error;
        EXPECT_EQ(workspace->sendInput(selector, "echo panel\r", &error), detached)
            << selector.toStdString() << ": " << error.localizedDescription().toStdString();
    }
    EXPECT_EQ(hostOf(detached)->sent, QList<QByteArray>(3, "echo panel\r"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(workspace->selectedID(), selected);
    TerminalToolError error;
    EXPECT_EQ(workspace->resolveTab(QStringLiteral("4"), &error), nullptr);
    EXPECT_EQ(error.kind, TerminalToolError::Kind::tabNotFound);
}

}  // namespace
