#include "app/CommandPaletteModel.h"
#include "app/CommandPaletteScrollPolicy.h"

#include "intelligence/LearnedCommandCategory.h"
#include "platform/UserDefaults.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using CommandPaletteModel::allItems;
using CommandPaletteModel::filteredItems;
using CommandPaletteModel::matchScore;

TEST(CommandPaletteMatchScore, RanksPrefixesSubstringsAndCharactersInOrder)
{
    struct Case {
        const char *query;
        const char *haystack;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"new", "New Tab  Action", 1000 - 15},
        // Letter case and accents do not matter, either way round.
        {"NEW", "new tab", 1000 - 7},
        {"cafe", "Café au lait", 1000 - 12},
        {"CAFÉ", "cafe", 1000 - 4},
        {"tab", "New Tab", 800 - 4},
        // Characters in order: n is adjacent (8), then b further on (2).
        {"nb", "New Tab", 8 + 2},
        {"nwt", "New Tab", 8 + 2 + 2},
        {"bx", "New Tab", std::nullopt},
        {"ban", "New Tab", std::nullopt},
        // Characters are user-perceived characters: a flag is one.
        {"x", "🇫🇷 x", 800 - 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchScore(QString::fromUtf8(c.query), QString::fromUtf8(c.haystack)), c.expected)
            << c.query << " in " << c.haystack;
    // A long haystack may give a prefix score below zero; it is still a match.
    EXPECT_EQ(matchScore(QStringLiteral("a"), QString(1200, QLatin1Char('a'))), 1000 - 1200);
}

CommandPaletteItem item(const char *id, const char *title, qint64 priority)
{
    return {QString::fromLatin1(id), QString::fromLatin1(title), {}, QStringLiteral("Kind"), {}, priority,
            CommandPaletteItem::NewTab{}, 0};
}

QStringList ids(const QList<CommandPaletteItem> &items)
{
    QStringList result;
    for (const CommandPaletteItem &entry : items)
        result.append(entry.id);
    return result;
}

TEST(CommandPaletteFilter, OrdersByScoreThenRankThenCollectionOrder)
{
    const QList<CommandPaletteItem> items{item("a", "deploy staging", 300), item("b", "deploy prod", 700),
                                          item("c", "deploy prod", 700), item("d", "run tests", 900)};
    const QList<CommandPaletteItem> all = filteredItems(items, QStringLiteral(" \n "));
    EXPECT_EQ(ids(all), QStringList({"a", "b", "c", "d"})) << "a blank query keeps every row as it was";
    for (const CommandPaletteItem &entry : all)
        EXPECT_EQ(entry.searchScore, 0);

    const QList<CommandPaletteItem> deploy = filteredItems(items, QStringLiteral("  DEPLOY "));
    // "deploy prod  Kind" (17 characters) scores 983 twice, in rank order 700, 700; then
    // "deploy staging  Kind" (20) with 980; "run tests" does not hold the query.
    ASSERT_EQ(ids(deploy), QStringList({"b", "c", "a"}));
    EXPECT_EQ(deploy[0].searchScore, 1000 - 17);
    EXPECT_EQ(deploy[2].searchScore, 1000 - 20);

    // Equal scores: the higher rank first.
    const QList<CommandPaletteItem> same = filteredItems({item("low", "x", 1), item("high", "x", 2)}, "x");
    EXPECT_EQ(ids(same), QStringList({"high", "low"}));
}

TEST(CommandPaletteScroll, KeepsThreeRowsOfMarginAroundTheSelection)
{
    using CommandPaletteScrollPolicy::plan;
    EXPECT_EQ(CommandPaletteScrollPolicy::visibleRowCount(20), 7);
    EXPECT_EQ(CommandPaletteScrollPolicy::visibleRowCount(5), 5);
    EXPECT_EQ(CommandPaletteScrollPolicy::visibleRowCount(0), 1);

    // Moving down from row 0 with 20 rows: the top stays until row 4.
    int top = 0;
    for (int selected = 0; selected <= 3; ++selected)
        EXPECT_EQ(plan(top, selected, 7, 20, 3), CommandPaletteScrollPlan::none()) << selected;
    EXPECT_EQ(plan(top, 4, 7, 20, 3), CommandPaletteScrollPlan::scrollTopTo(1));
    // Back up from row 4 with top 1: row 3 scrolls to the top of the list.
    EXPECT_EQ(plan(1, 3, 7, 20, 3), CommandPaletteScrollPlan::scrollTopTo(0));
    // Holding down to the end: the top stops at 13 (the last seven rows).
    for (int selected = 0; selected < 20; ++selected) {
        const CommandPaletteScrollPlan step = plan(top, selected, 7, 20, 3);
        if (const auto *to = std::get_if<CommandPaletteScrollPlan::ScrollTopTo>(&step.value))
            top = to->index;
        if (selected >= 3 && selected <= 16) {
            EXPECT_EQ(top, selected - 3) << "three rows stay below the selection";
        }
    }
    EXPECT_EQ(top, 13);
    // All rows visible: never a scroll.
    for (int selected = 0; selected < 5; ++selected)
        EXPECT_EQ(plan(0, selected, 5, 5, 3), CommandPaletteScrollPlan::none());
}

// A workspace without processes, over this test's temporary home.
class CommandPaletteItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        workspace = std::make_unique<TerminalWorkspace>(TerminalSession::HostFactory{}, nullptr, nullptr, false);
        store = std::make_unique<SSHConnectionStore>(defaults);
        // The first tab's folder counts as a visit; these tests start without quick paths.
        for (const TerminalQuickPathRecord &record : workspace->quickPathRecords())
            workspace->removeQuickPath(record.path);
    }

    void learn(const QString &command, int times, int successes)
    {
        TerminalSession *tab = workspace->tabs().first();
        TerminalExecutionContext context = tab->executionContext();
        context.confidence = TerminalExecutionContextConfidence::observed;
        for (int i = 0; i < times; ++i) {
            TerminalCommandBlock block;
            block.command = command;
            block.startedAt = QDateTime::currentDateTimeUtc().addSecs(-1);
            block.endedAt = QDateTime::currentDateTimeUtc();
            block.exitCode = i < successes ? 0 : 1;
            block.commandStartSource = TerminalCommandStartSource::shellIntegration;
            block.completionSource = TerminalCommandCompletionSource::shellIntegration;
            block.executionContext = context;
            workspace->learnFromCompletedBlock(block, *tab);
        }
    }

    LearnedCommandRecord record(const QString &command) const
    {
        for (const LearnedCommandRecord &learned : workspace->learnedCommands())
            if (learned.command == command)
                return learned;
        return {};
    }
    QString learnedID(const QString &command) const { return record(command).id; }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    std::unique_ptr<TerminalWorkspace> workspace;
    std::unique_ptr<SSHConnectionStore> store;
};

TEST_F(CommandPaletteItemsTest, WithNothingLearnedOnlyTheFixedActionsAndTheTabShow)
{
    const QList<CommandPaletteItem> items = allItems(*workspace, store.get());
    const QString tabID = workspace->tabs().first()->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(ids(items), QStringList({"app:new-tab", "app:command-inspector", "app:tasks", "app:settings",
                                       "tab:" + tabID}));
    EXPECT_EQ(items[0].title, "New Tab");
    EXPECT_EQ(items[0].kindTitle, "Action");
    EXPECT_EQ(items[0].priority, 900);
    EXPECT_EQ(items[4].priority, 250);
    EXPECT_EQ(items[4].action, CommandPaletteItem::Action(CommandPaletteItem::Tab{workspace->tabs().first()->id()}));
}

TEST_F(CommandPaletteItemsTest, EachSourceRanksAsItsRowsPromise)
{
    learn(QStringLiteral("make test"), 3, 3);
    learn(QStringLiteral("git status"), 4, 4);
    learn(QStringLiteral("rarely"), 2, 2);  // not seen often enough to be offered
    workspace->setLearnedCommandPinned(learnedID(QStringLiteral("make test")), true);

    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = QStringLiteral("Deploy");
    shortcut.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "make deploy\r", false, std::nullopt, {}));
    workspace->addShortcut(shortcut);

    SSHConnectionProfile favourite;
    favourite.name = QStringLiteral("Build box");
    favourite.host = QStringLiteral("build.example");
    favourite.user = QStringLiteral("ci");
    favourite.isFavorite = true;
    store->upsert(favourite);
    SSHConnectionProfile plain;
    plain.name = QStringLiteral("Archive");
    plain.host = QStringLiteral("archive.example");
    store->upsert(plain);

    QStringList folders;
    for (int i = 0; i < 25; ++i) {
        const QString path = folder.filePath(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')));
        QDir().mkpath(path);
        folders.append(path);
        ASSERT_TRUE(workspace->touchQuickPath(path));
    }

    const QList<CommandPaletteItem> items = allItems(*workspace, store.get());
    QStringList kinds;
    for (const CommandPaletteItem &entry : items)
        kinds.append(entry.id.section(QLatin1Char(':'), 0, 0) + QLatin1Char('/') + QString::number(entry.priority));
    // Pinned learned command 1000 over new tab 900; the other learned one at 700 + 4; the
    // fixed rows; the shortcut 500; the favourite profile 480; twenty quick paths at 351
    // (one visit each) before the other profile at 300 and the tab at 250.
    QStringList expected{"learned/1000", "app/900", "learned/704", "app/600", "app/590", "shortcut/500", "ssh/480"};
    for (int i = 0; i < 20; ++i)
        expected.append("path/351");
    expected += QStringList{"app/400"};
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return a.section('/', 1).toLongLong() > b.section('/', 1).toLongLong();
    });
    expected += QStringList{"ssh/300", "tab/250"};
    EXPECT_EQ(kinds, expected);

    const CommandPaletteItem &pinned = items[0];
    EXPECT_EQ(pinned.title, "make test");
    EXPECT_TRUE(pinned.subtitle.startsWith("Learned 3 times · ")) << pinned.subtitle.toStdString();
    EXPECT_EQ(pinned.systemImage, LearnedCommandCategories::systemImage(record(QStringLiteral("make test")).category));
    const auto row = [&](const QString &prefix) {
        return *std::find_if(items.begin(), items.end(),
                             [&](const CommandPaletteItem &entry) { return entry.id.startsWith(prefix); });
    };
    EXPECT_EQ(row("shortcut:").subtitle, "Current tab");
    EXPECT_EQ(row("ssh:").title, "Build box");
    EXPECT_EQ(row("ssh:").subtitle, "ci@build.example");
    // The quick paths keep the store's order; the first twenty only.
    const CommandPaletteItem firstPath = row("path:");
    EXPECT_EQ(firstPath.id, "path:" + workspace->quickPathRecords().first().path);
    EXPECT_EQ(firstPath.title, QFileInfo(workspace->quickPathRecords().first().path).fileName());
    EXPECT_EQ(firstPath.subtitle, workspace->quickPathRecords().first().path);

    // A query finds rows of every kind by title, second line or kind.
    EXPECT_EQ(filteredItems(items, QStringLiteral("ci@build")).first().id, row("ssh:").id);
    EXPECT_EQ(filteredItems(items, QStringLiteral("MAKE TEST")).first().id, pinned.id);
}

}  // namespace
