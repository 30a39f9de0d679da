#include "MainWindowFixture.h"
#include "LoopbackSSHServer.h"
#include "ProviderTestServer.h"

#include "app/CommandBlockListModel.h"
#include "app/CommandInspectorModel.h"
#include "app/views/AIExplainPanel.h"
#include "platform/L10n.h"
#include "sidebar/views/ClampedLabel.h"
#include "app/views/CommandBlockCard.h"
#include "app/views/CommandBlockCardDelegate.h"
#include "app/views/CommandBlockListView.h"
#include "app/views/CommandInspectorEmptyState.h"
#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteList.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/HistorySearchResultCard.h"
#include "app/views/HistorySnippetView.h"
#include "app/views/IconButton.h"
#include "app/views/LearnedCommandRow.h"
#include "app/views/LearnedCommandSidebarSection.h"
#include "app/views/RunbookExportButtons.h"
#include "app/views/RunbookOptionToggles.h"
#include "app/views/SidebarView.h"
#include "app/views/TerminalCommands.h"
#include "intelligence/CommandBlockDiagnostics.h"
#include "records/TerminalOutputInsightKind.h"
#include "app/views/ToggleChip.h"
#include "intelligence/LearnedCommandStore.h"
#include "platform/AppPaths.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalVisualSkin.h"
#include "preferences/views/ElidedLabel.h"
#include "sidebar/views/SidebarRowButton.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

namespace {

const QString token = QStringLiteral("ghp_0123456789abcdefghijklmnopqrstuvwxyzAB");

class CommandInspectorViewTest : public MainWindowFixture
{
protected:
    ContentView *content() const { return app->contentView(); }
    CommandInspectorView *inspector() const { return content()->commandInspector(); }
    TerminalSession *tab() const { return workspace().tabs().first(); }
    TerminalHostController *host() const { return dynamic_cast<TerminalHostController *>(tab()->controller()); }

    // Explanations come from the test's provider server.
    void explainWith(const ProviderTestServer &server)
    {
        app->preferences().setAiProvider(AIProviderKind::ollama);
        app->preferences().setAiBaseURL(server.baseURL("/v1"));
        app->preferences().setAiModel("model-1");
    }

    void openInspector()
    {
        press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NE(inspector(), nullptr) << "Ctrl+Shift+F opens the inspector";
        ASSERT_TRUE(waitFor([this] { return inspector()->searchField()->hasFocus(); }));
    }
    // The live card of the block with this command (as the pointer would make it).
    CommandBlockCard *card(const QString &command)
    {
        CommandBlockListModel &rows = inspector()->listModel();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const std::optional<CommandBlockCardContent> content = rows.cardContent(row);
            if (content && content->block.command == command)
                return inspector()->list()->liveBlockCard(row);
        }
        return nullptr;
    }
    // Types a line with letters beyond ASCII (as an input method would deliver them) and runs it.
    bool runTyped(const QString &command)
    {
        for (const QChar c : command) {
            if (c.unicode() < 0x80)
                QTest::keyClick(window()->windowHandle(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, window()->windowHandle(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        press(Qt::Key_Return);
        return waitFor([&] { return hasBlock(tab(), command, 0) && atPrompt(tab()); });
    }
    QStringList listed() const
    {
        QStringList commands;
        CommandBlockListModel &rows = inspector()->listModel();
        for (int row = 0; row < rows.rowCount(); ++row)
            commands.append(rows.isHistoryRow(row) ? QStringLiteral("<history>") : rows.cardContent(row)->block.command);
        return commands;
    }
};

TEST_F(CommandInspectorViewTest, TheSearchKeyTheMenuAndTheSidebarButtonOpenAndCloseIt)
{
    const qsizetype blocks = tab()->commandBlocks().size();
    openInspector();
    EXPECT_EQ(inspector()->width(), CommandInspectorView::panelWidth);
    EXPECT_EQ(inspector()->subtitle()->text(), tab()->tabTitle());
    EXPECT_EQ(inspector()->emptyState()->titleLabel()->text(), "No Commands Yet");
    type("abc");
    EXPECT_EQ(inspector()->searchField()->text(), "abc") << "typing goes to the search field";
    EXPECT_EQ(inspector()->emptyState()->titleLabel()->text(), "No Matches");
    inspector()->failuresOnlyChip()->click();
    inspector()->advancedButton()->click();
    EXPECT_TRUE(inspector()->advancedControls()->isVisible());

    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(inspector(), nullptr) << "the key toggles";
    EXPECT_TRUE(waitFor([this] { return terminalOf(tab())->hasFocus(); }));
    EXPECT_EQ(tab()->commandBlocks().size(), blocks) << "neither the key nor the search reached the shell";

    // Opened anew it starts afresh.
    content()->sidebar()->inspectorButton()->click();
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->searchField()->text(), "");
    EXPECT_FALSE(inspector()->failuresOnlyChip()->isChecked());
    EXPECT_FALSE(inspector()->advancedControls()->isVisible());
    inspector()->closeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector(), nullptr);
    EXPECT_FALSE(content()->rightPanel());
    ASSERT_TRUE(chooseFromMenu("Tab", "Search Commands"));
    ASSERT_TRUE(waitFor([this] { return inspector() != nullptr; })) << "Tab > Search Commands";
    EXPECT_TRUE(waitFor([this] { return inspector()->isVisible(); }));
    EXPECT_TRUE(waitFor([this] { return inspector()->searchField()->hasFocus(); }));
    ASSERT_TRUE(chooseFromMenu("Tab", "Search Commands"));
    EXPECT_TRUE(waitFor([this] { return inspector() == nullptr; })) << "the entry toggles, as the key does";
}

TEST_F(CommandInspectorViewTest, RealCommandsBecomeCardsThatFilterSearchAndCopy)
{
    ASSERT_TRUE(runTyped("echo Grüße aus Köln"));
    ASSERT_TRUE(run(tab(), "ls /nonexistent-folder", 2));
    ASSERT_TRUE(run(tab(), "echo GITHUB_TOKEN=" + token));
    openInspector();
    EXPECT_EQ(listed(), QStringList({"echo GITHUB_TOKEN=" + token, "ls /nonexistent-folder", "echo Grüße aus Köln"}));

    // The card of the failure: its status, the diagnosis from its output, the output itself.
    CommandBlockCard *failed = card("ls /nonexistent-folder");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->statusText()->text(), "exit 2");
    EXPECT_TRUE(failed->diagnosticRow()->isVisible());
    EXPECT_TRUE(failed->outputText()->fullText().contains("No such file or directory"));
    EXPECT_FALSE(failed->outputText()->text().isEmpty());
    // The card of the secret: masked, and flagged.
    CommandBlockCard *secret = card("echo GITHUB_TOKEN=" + token);
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->sensitiveWarning()->isVisible());
    EXPECT_FALSE(secret->outputText()->text().contains(token));

    // Accents and case do not matter; a new block joins the list at once.
    inspector()->searchField()->setText("GRUßE");
    EXPECT_TRUE(listed().contains("echo Grüße aus Köln")) << "without the umlaut, in capitals";
    inspector()->searchField()->setText("koln");
    // The tab's text reaches the search with its next output snapshot (at most 0.25 s later).
    ASSERT_TRUE(waitFor([this] { return listed().value(0) == "<history>"; })) << "the output history holds it too";
    EXPECT_EQ(listed().mid(1), QStringList{"echo Grüße aus Köln"});
    HistorySearchResultCard *history = inspector()->list()->liveHistoryCard();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->snippetView()->toPlainText().contains("Grüße aus Köln")) << "cut from the text as printed";

    inspector()->searchField()->setText("");
    inspector()->failuresOnlyChip()->click();
    EXPECT_EQ(listed(), QStringList{"ls /nonexistent-folder"});
    inspector()->failuresOnlyChip()->click();

    // Copies: the command and the output masked as shown, each with its notice.
    card("echo GITHUB_TOKEN=" + token)->button(CommandBlockCard::Action::copyCommand)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "echo GITHUB_TOKEN=[REDACTED]");
    EXPECT_EQ(inspector()->noticeLine()->text(), "Command copied.");
    card("echo GITHUB_TOKEN=" + token)->button(CommandBlockCard::Action::copyOutput)->click();
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(token));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("GITHUB_TOKEN="));
    EXPECT_EQ(inspector()->noticeLine()->text(), "Output copied with secrets masked.");
    card("echo GITHUB_TOKEN=" + token)->button(CommandBlockCard::Action::copyAIContext)->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Provider: "));
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(token));
    EXPECT_TRUE(waitFor([this] { return inspector()->noticeLine()->isHidden(); })) << "the notice goes by itself";

    // A new block joins the list at once, while the inspector stays open.
    terminalOf(tab())->setFocus();
    ASSERT_TRUE(run(tab(), "pwd"));
    EXPECT_EQ(listed().first(), "pwd");
}

// The output preview draws the output as it is: an underscore shows (the same line with a
// blank in its place is drawn otherwise), on every line of the preview, the last one too.
TEST_F(CommandInspectorViewTest, TheOutputPreviewDrawsEveryCharacter)
{
    const QString command = QStringLiteral("printf 'token_count=5\\nmax_len=2\\n'");
    ASSERT_TRUE(run(tab(), command));
    openInspector();
    CommandBlockCard *shown = card(command);
    ASSERT_NE(shown, nullptr);
    ClampedLabel *output = shown->outputText();
    ASSERT_EQ(output->fullText().trimmed(), "token_count=5\nmax_len=2");
    const QImage drawn = output->grab().toImage();
    for (const QString &blanked : {QStringLiteral("token count=5\nmax_len=2\n"), QStringLiteral("token_count=5\nmax len=2\n")}) {
        SCOPED_TRACE(blanked.toStdString());
        output->setFullText(blanked);
        EXPECT_NE(output->grab().toImage(), drawn) << "the underscore is drawn";
    }
}

// A copy's notice comes and goes without moving a card: the button just clicked stays where it
// was, so clicking again copies from the same card, also while the notice shows over the list.
TEST_F(CommandInspectorViewTest, ACopysNoticeMovesNoCard)
{
    for (const QString &command : {QStringLiteral("echo first"), QStringLiteral("echo second"), QStringLiteral("echo third")})
        ASSERT_TRUE(run(tab(), command));
    openInspector();
    for (const QString &command : {QStringLiteral("echo third"), QStringLiteral("echo second"), QStringLiteral("echo first")}) {
        SCOPED_TRACE(command.toStdString());
        CommandBlockCard *copied = card(command);
        ASSERT_NE(copied, nullptr);
        QAbstractButton *button = copied->button(CommandBlockCard::Action::copyCommand);
        const QPoint centre = button->mapTo(inspector(), button->rect().center());
        const QRect list = inspector()->list()->geometry();
        for (int click = 0; click < 2; ++click) {
            QGuiApplication::clipboard()->clear();
            ASSERT_EQ(inspector()->childAt(centre), button) << "the pointer is over the button";
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
            ASSERT_TRUE(inspector()->noticeLine()->isVisible());
            EXPECT_EQ(inspector()->noticeLine()->text(), "Command copied.");
            EXPECT_EQ(inspector()->list()->geometry(), list);
            EXPECT_EQ(button->mapTo(inspector(), button->rect().center()), centre);
        }
    }
}

// The excerpt of a match in the output history holds the match, highlighted and in view,
// whether the card is painted or under the pointer; Copy Excerpt copies that excerpt.
TEST_F(CommandInspectorViewTest, TheHistoryExcerptShowsItsMatchHighlighted)
{
    ASSERT_TRUE(run(tab(), "seq 1 2000 | sed 's/^/line-/'"));
    openInspector();
    type("line-1234");
    ASSERT_TRUE(waitFor([this] { return listed().value(0) == "<history>"; }));
    CommandBlockListView *list = inspector()->list();
    const QRect cardArea = CommandBlockCardDelegate::cardRect(list->visualRect(inspector()->listModel().index(0)), 0);
    // As painted while the pointer is elsewhere.
    QTest::mouseMove(list->viewport(), cardArea.bottomLeft() + QPoint(0, 60));
    QCoreApplication::processEvents();
    const QImage painted = list->viewport()->grab(cardArea).toImage();

    // Under the pointer, the card is a live one.
    QTest::mouseMove(list->viewport(), cardArea.center());
    HistorySearchResultCard *card = list->liveHistoryCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->geometry(), cardArea);
    EXPECT_EQ(card->countLabel()->text(), "1 match");
    HistorySnippetView *excerpt = card->snippetView();
    ASSERT_TRUE(waitFor([&] { return excerpt->visibleText().contains("line-1234"); }))
        << excerpt->visibleText().toStdString();
    EXPECT_LE(excerpt->height(), HistorySearchResultCard::maximumSnippetLines * excerpt->fontMetrics().lineSpacing() + 2);
    EXPECT_EQ(excerpt->highlightedText(), "line-1234");

    // The highlight is drawn under the match and nowhere beside it on its line, in the painted
    // card as in the live one.
    const QImage shown = card->grab().toImage();
    const QRect match = excerpt->highlightRect().translated(excerpt->viewport()->mapTo(card, QPoint()));
    ASSERT_TRUE(shown.rect().contains(match)) << "the match is out of view";
    const QRect beside = match.translated(match.width() + 20, 0);
    const QColor accent = TerminalSkin::accent(app->preferences().skin());
    const auto highlighted = [&accent](const QImage &image, const QRect &area) {
        int towardsAccent = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                towardsAccent += std::abs(image.pixelColor(x, y).hueF() - accent.hueF()) < 0.08
                                 && image.pixelColor(x, y).saturationF() > 0.15;
        return towardsAccent * 3 > area.width() * area.height();
    };
    EXPECT_TRUE(highlighted(shown, match)) << "no highlight under the match";
    EXPECT_FALSE(highlighted(shown, beside));
    EXPECT_TRUE(highlighted(painted, match)) << "the painted card does not show the match";

    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, excerpt->toPlainText()) << "Copy Excerpt copies the excerpt shown";
    EXPECT_TRUE(copied.contains("line-1234"));
    EXPECT_EQ(inspector()->noticeLine()->text(), L10n::string("command_inspector.copied_history"));
}

TEST_F(CommandInspectorViewTest, StagingTypesTheCommandAtThePromptWithoutRunningIt)
{
    ASSERT_TRUE(run(tab(), "echo staged-once"));
    openInspector();
    const qsizetype blocks = tab()->commandBlocks().size();
    card("echo staged-once")->button(CommandBlockCard::Action::stageCommand)->click();
    EXPECT_EQ(inspector()->noticeLine()->text(), "Command staged at the prompt.");
    ASSERT_TRUE(waitFor([this] { return host()->visibleScreenText().count("echo staged-once") >= 2; }))
        << "the command stands at the prompt";
    QTest::qWait(200);
    EXPECT_EQ(tab()->commandBlocks().size(), blocks) << "it did not run";
    tab()->controller()->sendInput("\r");
    ASSERT_TRUE(waitFor([&] { return tab()->commandBlocks().size() == blocks + 1 && atPrompt(tab()); }));
    EXPECT_EQ(tab()->commandBlocks().last().command, "echo staged-once");
}

TEST_F(CommandInspectorViewTest, TheRunbookIsCopiedAndSavedWhereTheUserChooses)
{
    ASSERT_TRUE(run(tab(), "echo first"));
    ASSERT_TRUE(run(tab(), "echo second"));
    openInspector();
    inspector()->advancedButton()->click();
    RunbookExportButtons *exports = inspector()->exportButtons();
    EXPECT_TRUE(exports->copyButton()->isEnabled());
    exports->copyButton()->click();
    const QString markdown = QGuiApplication::clipboard()->text();
    EXPECT_LT(markdown.indexOf("echo first"), markdown.indexOf("echo second")) << "in the order they ran";
    EXPECT_EQ(inspector()->noticeLine()->text(), "Runbook copied.");
    exports->copyReplayButton()->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("set -euo pipefail"));
    EXPECT_EQ(inspector()->noticeLine()->text(), "Replay script copied.");

    const QString path = QDir(folder.path()).filePath("my-runbook.md");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }));
        auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        EXPECT_EQ(panel->windowTitle(), "Save Runbook");
        EXPECT_TRUE(panel->selectedFiles().value(0).contains("tidewell-")) << "the suggested name";
        panel->selectFile(path);
        QMetaObject::invokeMethod(panel, "accept");
    });
    exports->saveButton()->click();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(inspector()->noticeLine()->text(), "Runbook saved.");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("echo second"));

    inspector()->searchField()->setText("matches-nothing-at-all");
    EXPECT_FALSE(exports->copyButton()->isEnabled());
    EXPECT_FALSE(exports->saveButton()->isEnabled());
    EXPECT_FALSE(exports->copyReplayButton()->isEnabled());
}

QByteArray piece(const QString &text)
{
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}})
        .toJson(QJsonDocument::Compact);
}

TEST_F(CommandInspectorViewTest, ExplainAsksTheProviderWithAMaskedContextAndShowsTheAnswer)
{
    ProviderTestServer server;
    ProviderTestServer::Response answer =
        ProviderTestServer::Response::events({piece("The token "), piece("was printed.")});
    answer.chunkDelayMilliseconds = 300;
    server.respond(answer);
    explainWith(server);
    ASSERT_TRUE(run(tab(), "echo GITHUB_TOKEN=" + token));
    openInspector();
    CommandBlockCard *live = card("echo GITHUB_TOKEN=" + token);
    live->button(CommandBlockCard::Action::explainCommand)->click();
    ASSERT_TRUE(waitFor([&] {
        CommandBlockCard *now = card("echo GITHUB_TOKEN=" + token);
        return now && now->explainingIndicator()->isVisibleTo(now);
    })) << "the card shows that its explanation runs";
    EXPECT_FALSE(card("echo GITHUB_TOKEN=" + token)->button(CommandBlockCard::Action::explainCommand)->isVisibleTo(live));
    ASSERT_TRUE(waitFor([&] { return inspector()->explainPanel()->explanationLabel()->text() == "The token was printed."; }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests().first().body.contains(token.toUtf8())) << "the context left masked";
    EXPECT_TRUE(server.requests().first().body.contains("GITHUB_TOKEN"));
    ASSERT_TRUE(waitFor([&] { return !card("echo GITHUB_TOKEN=" + token)->explainingIndicator()->isVisibleTo(inspector()); }));
}

// An explanation belongs to the tab whose command it explains: the inspector of another tab
// does not show it, and going back to its tab shows it again.
TEST_F(CommandInspectorViewTest, AnExplanationStaysWithItsTab)
{
    ProviderTestServer server;
    server.respond(ProviderTestServer::Response::events({piece("Explained.")}));
    explainWith(server);
    TerminalSession *first = tab();
    ASSERT_TRUE(run(first, "echo first-tab"));
    openInspector();
    card("echo first-tab")->button(CommandBlockCard::Action::explainCommand)->click();
    AIExplainPanel *panel = inspector()->explainPanel();
    ASSERT_TRUE(waitFor([&] { return panel->explanationLabel()->text() == "Explained."; }));
    EXPECT_TRUE(panel->isVisible());

    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(workspace().tabs().size(), 2);
    TerminalSession *second = workspace().tabs()[1];
    ASSERT_TRUE(waitFor([&] { return atPrompt(second); }));
    ASSERT_TRUE(waitFor([&] { return inspector() && inspector()->subtitle()->text() == second->tabTitle(); }));
    EXPECT_TRUE(waitFor([&] { return !inspector()->explainPanel()->isVisible(); })) << "another tab's explanation is not shown";

    press(Qt::Key_1, Qt::AltModifier);
    ASSERT_EQ(workspace().selectedSession(), first);
    EXPECT_TRUE(waitFor([&] {
        return inspector()->explainPanel()->isVisible() && inspector()->explainPanel()->explanationLabel()->text() == "Explained.";
    })) << "its own tab shows it again";
}

// Every text a widget and its children show: labels (whole and as clamped or elided), buttons,
// tips, what a screen reader reads, text views.
QStringList shownTexts(QWidget *root)
{
    QStringList texts{root->toolTip(), root->accessibleName()};
    for (QLabel *label : root->findChildren<QLabel *>()) {
        texts << label->text() << label->toolTip();
        if (auto *clamped = qobject_cast<ClampedLabel *>(label))
            texts << clamped->fullText();
        if (auto *elided = qobject_cast<ElidedLabel *>(label))
            texts << elided->fullText();
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip() << button->accessibleName();
    for (QPlainTextEdit *view : root->findChildren<QPlainTextEdit *>())
        texts << view->toPlainText();
    return texts;
}

// The secrets of a fixed table, in the commands and their output: none may show anywhere the
// inspector shows or hands out while "Mask secrets" is on.
const QStringList tableSecrets{"wJalrXUtnFEMI/K7MDENG", "AKIAIOSFODNN7EXAMPLE", "hunter2x", "abcdef123", "Tok3nValue",
                               "storedSecret9", "lfSECRET5", "sqSECRET5", "azSECRET5", "quotedSECRET5", "escSECRET5"};

// A command learned before the redactor knew its form of secret, as an older version stored it.
class MaskedViewsTest : public CommandInspectorViewTest
{
protected:
    void SetUp() override
    {
        LearnedCommandRecord stored;
        stored.id = QStringLiteral("stored-secret");
        stored.command = QStringLiteral("PGPASSWORD=storedSecret9 true");
        stored.category = LearnedCommandCategory::custom;
        stored.observationCount = 5;
        stored.successCount = 5;
        stored.firstSeenAt = QDateTime::currentDateTimeUtc().addDays(-2);
        stored.lastSeenAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        stored.context.capturedAt = stored.lastSeenAt;
        ASSERT_TRUE(LearnedCommandStore::write({stored}, LearnedCommandStore::folderURL()));
        CommandInspectorViewTest::SetUp();
    }
    void TearDown() override
    {
        CommandInspectorViewTest::TearDown();
        QFile::remove(LearnedCommandStore::fileURL());
    }

    static void expectNoSecret(const QString &where, const QStringList &texts)
    {
        for (const QString &text : texts)
            for (const QString &secret : tableSecrets)
                EXPECT_FALSE(text.contains(secret)) << where.toStdString() << " shows " << text.toStdString();
    }
    void expectNoSecretCopied(const QString &where) { expectNoSecret(where, {QGuiApplication::clipboard()->text()}); }
};

TEST_F(MaskedViewsTest, NoViewShowsOrCopiesASecretWhileMaskingIsOn)
{
    const QStringList commands{
        "export AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
        "echo id AKIAIOSFODNN7EXAMPLE in use",
        "echo PGPASSWORD=hunter2x",
        R"(echo '{"api_key": "abcdef123"}')",
        "echo lftp -u user,lfSECRET5 sftp://files",
        "echo sqlcmd -S db -U sa -P sqSECRET5",
        "echo az login -u me -p azSECRET5",
        R"(echo "ssh h 'mysql -u root -pquotedSECRET5 -e status'")",
        R"(echo '{"body":"{\"password\":\"escSECRET5\"}"}')",
    };
    for (const QString &command : commands)
        ASSERT_TRUE(run(tab(), command));
    const QString failing = "sh -c 'echo \"error: token=Tok3nValue rejected\" >&2; exit 3'";
    ASSERT_TRUE(run(tab(), failing, 3));
    ProviderTestServer server;
    server.respond(ProviderTestServer::Response::events({piece("Explained.")}));
    explainWith(server);
    openInspector();
    ASSERT_TRUE(inspector()->model().redactSensitiveData()) << "masking is on from the start";

    // The cards, the list's texts for a screen reader, and every copy of every card.
    CommandBlockListModel &rows = inspector()->listModel();
    for (const QString &command : commands + QStringList{failing}) {
        SCOPED_TRACE(command.toStdString());
        CommandBlockCard *shown = card(command);
        ASSERT_NE(shown, nullptr);
        expectNoSecret("card", shownTexts(shown));
        for (const CommandBlockCard::Action action :
             {CommandBlockCard::Action::copyCommand, CommandBlockCard::Action::copyOutput,
              CommandBlockCard::Action::copyAIContext, CommandBlockCard::Action::copyOutputSummary}) {
            QGuiApplication::clipboard()->clear();
            if (QToolButton *button = card(command)->button(action); button->isEnabled())
                button->click();
            expectNoSecretCopied("copy");
        }
    }
    EXPECT_TRUE(card(failing)->diagnosticRow()->isVisible()) << "the failure's diagnosis is shown, masked";
    for (int row = 0; row < rows.rowCount(); ++row)
        expectNoSecret("list", {rows.data(rows.index(row), Qt::AccessibleTextRole).toString()});

    // The explanation panel's header names the explained command.
    card(commands.first())->button(CommandBlockCard::Action::explainCommand)->click();
    ASSERT_TRUE(waitFor([&] { return inspector()->explainPanel()->explanationLabel()->text() == "Explained."; }));
    EXPECT_TRUE(inspector()->explainPanel()->commandLabel()->text().startsWith("export AWS_SECRET_ACCESS_KEY="));
    expectNoSecret("explanation panel", shownTexts(inspector()->explainPanel()));
    // What each card sends to be explained.
    for (const QString &command : commands.mid(1)) {
        const qsizetype asked = server.requests().size();
        card(command)->button(CommandBlockCard::Action::explainCommand)->click();
        ASSERT_TRUE(waitFor([&] { return server.requests().size() > asked; })) << command.toStdString();
        expectNoSecret("explain request", {QString::fromUtf8(server.requests().last().body)});
        ASSERT_TRUE(waitFor([&] { return inspector()->explainPanel()->explanationLabel()->text() == "Explained."; }));
    }

    // A match in the output history, its excerpt and its copy, found by words on each secret's
    // line; the runbook.
    for (const QString query : {"PGPASSWORD", "api_key", "AWS_SECRET_ACCESS_KEY", "in use", "rejected"}) {
        SCOPED_TRACE(query.toStdString());
        inspector()->searchField()->setText(query);
        ASSERT_TRUE(waitFor([this] { return listed().value(0) == "<history>"; }));
        HistorySearchResultCard *history = inspector()->list()->liveHistoryCard();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(waitFor([&] { return !history->snippetView()->toPlainText().isEmpty(); }));
        if (query == "PGPASSWORD") {
            EXPECT_TRUE(history->snippetView()->toPlainText().contains("PGPASSWORD=[REDACTED]"));
        }
        expectNoSecret("history excerpt", shownTexts(history));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(history->copyButton(), Qt::LeftButton);
        EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
        expectNoSecretCopied("excerpt copy");
        inspector()->searchField()->setText("");
        ASSERT_TRUE(waitFor([this] { return listed().value(0) != "<history>"; }));
    }
    inspector()->advancedButton()->click();
    inspector()->exportButtons()->copyButton()->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("PGPASSWORD=\\[REDACTED\\]"));
    expectNoSecretCopied("runbook");
    inspector()->exportButtons()->copyReplayButton()->click();
    expectNoSecretCopied("replay script");
    expectNoSecret("inspector", shownTexts(inspector()));

    // The sidebar's learned commands show the stored command masked, in the row, its tip and
    // what a screen reader reads, and so does the question before it runs; running it types
    // the command as recorded.
    inspector()->closeButton()->click();
    LearnedCommandSidebarSection *learned = content()->sidebar()->learnedCommandSection();
    ASSERT_EQ(learned->rows().size(), 1);
    LearnedCommandRow *row = learned->rows().first();
    EXPECT_TRUE(shownTexts(row).contains("PGPASSWORD=[REDACTED] true")) << shownTexts(row).join('\n').toStdString();
    expectNoSecret("learned commands", shownTexts(learned));
    {
        ModalAnswerer answerer({"Run"});
        row->button()->click();
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_TRUE((answerer.seen[0].text + answerer.seen[0].informativeText).contains("PGPASSWORD=[REDACTED] true"));
        expectNoSecret("run question", {answerer.seen[0].text, answerer.seen[0].informativeText});
    }
    TerminalSession *ran = workspace().selectedSession();
    ASSERT_TRUE(waitFor([&] { return hasBlock(ran, "PGPASSWORD=storedSecret9 true", 0); }));

    // The palette shows the stored command masked.
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([this] { return content()->commandPalette() != nullptr; }));
    QStringList paletteTexts;
    for (const CommandPaletteItem &item : content()->commandPalette()->rows())
        paletteTexts << item.title << item.subtitle;
    EXPECT_TRUE(paletteTexts.contains("PGPASSWORD=[REDACTED] true")) << paletteTexts.join('\n').toStdString();
    expectNoSecret("palette", paletteTexts + shownTexts(content()->commandPalette()));
}

// A long line of a client and its password over and over, its end moved a few characters each
// time: wherever the block's kept output is cut, neither its card, the copy of its output nor
// the request to explain it holds a part of the secret. The shell puts the secret together, so
// only the output holds it whole ("pwCUTSECRET"; its end "CRET" never stands in a command).
TEST_F(MaskedViewsTest, NoCutOfTheOutputLeavesAPartOfASecret)
{
    ProviderTestServer server;
    server.respond(ProviderTestServer::Response::events({piece("Explained.")}));
    explainWith(server);
    QStringList commands;
    for (const QString &form : {QStringLiteral("mysql -u root -p${s}${t}ET ;"), QStringLiteral("curl -s -u admin:${s}${t}ET ;")}) {
        for (const int shift : {1, 8, 15, 22, 29})
            commands << QStringLiteral("s=pwCU t=TSECR; printf \"%1 %.0s\" $(seq 500); printf 'y%.0s' $(seq %2)").arg(form).arg(shift);
    }
    for (const QString &command : std::as_const(commands))
        ASSERT_TRUE(run(tab(), command));
    openInspector();
    for (const QString &command : std::as_const(commands)) {
        SCOPED_TRACE(command.toStdString());
        const auto expectNoPart = [](const std::string &where, const QString &text) {
            const qsizetype leak = text.indexOf("CRET");
            EXPECT_LT(leak, 0) << where << ": " << text.mid(std::max<qsizetype>(0, leak - 40), 80).toStdString();
        };
        ASSERT_NE(card(command), nullptr);
        EXPECT_TRUE(card(command)->outputText()->fullText().contains("[REDACTED]"));
        for (const QString &text : shownTexts(card(command)))
            expectNoPart("card", text);
        QGuiApplication::clipboard()->clear();
        card(command)->button(CommandBlockCard::Action::copyOutput)->click();
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("[REDACTED]"));
        expectNoPart("copied output", QGuiApplication::clipboard()->text());
        const qsizetype asked = server.requests().size();
        card(command)->button(CommandBlockCard::Action::explainCommand)->click();
        ASSERT_TRUE(waitFor([&] { return server.requests().size() > asked; }));
        const QString body = QString::fromUtf8(server.requests().last().body);
        EXPECT_TRUE(body.contains("Output tail:")) << body.left(300).toStdString();
        expectNoPart("explain request", body);
        ASSERT_TRUE(waitFor([&] { return inspector()->explainPanel()->explanationLabel()->text() == "Explained."; }));
    }
}

// With masking off, the same views show what ran: the table above is not masked by chance.
TEST_F(MaskedViewsTest, WithMaskingOffTheCardsShowWhatRan)
{
    ASSERT_TRUE(run(tab(), "echo PGPASSWORD=hunter2x"));
    openInspector();
    inspector()->advancedButton()->click();
    ASSERT_TRUE(inspector()->optionToggles()->redactChip()->isChecked());
    inspector()->optionToggles()->redactChip()->click();
    ASSERT_FALSE(inspector()->model().redactSensitiveData());
    ASSERT_TRUE(waitFor([this] { return card("echo PGPASSWORD=hunter2x") != nullptr; }));
    EXPECT_EQ(card("echo PGPASSWORD=hunter2x")->commandText()->fullText(), "echo PGPASSWORD=hunter2x");
    EXPECT_TRUE(card("echo PGPASSWORD=hunter2x")->outputText()->fullText().contains("hunter2x"));
    card("echo PGPASSWORD=hunter2x")->button(CommandBlockCard::Action::copyCommand)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "echo PGPASSWORD=hunter2x");
}

// A tab whose folder's name holds a secret, running a command that gives a password as an
// option: while "Mask secrets" is on the inspector's header, the card's folder row and its
// command mask them; with it off they show what is there.
TEST_F(MaskedViewsTest, TheHeaderAndTheFolderRowMaskTheTabsFolder)
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("token=dirSECRET");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(run(tab(), "cd '" + folder + "'"));
    const QString command = "echo curl -u admin:basicSECRET https://example.com";
    ASSERT_TRUE(run(tab(), command));
    ASSERT_TRUE(waitFor([this] { return tab()->tabTitle().contains("dirSECRET"); }));
    openInspector();
    ASSERT_TRUE(waitFor([&] { return card(command) != nullptr; }));
    EXPECT_EQ(inspector()->subtitle()->text(), "token=[REDACTED]");
    EXPECT_TRUE(card(command)->folderText()->text().endsWith("/token=[REDACTED]"))
        << card(command)->folderText()->text().toStdString();
    EXPECT_EQ(card(command)->commandText()->fullText(), "echo curl -u admin:[REDACTED] https://example.com");
    for (const QString &text : shownTexts(inspector()))
        for (const char *secret : {"dirSECRET", "basicSECRET"})
            EXPECT_FALSE(text.contains(secret)) << "the inspector shows " << text.toStdString();

    inspector()->advancedButton()->click();
    inspector()->optionToggles()->redactChip()->click();
    ASSERT_FALSE(inspector()->model().redactSensitiveData());
    ASSERT_TRUE(waitFor([&] { return card(command) != nullptr; }));
    EXPECT_EQ(inspector()->subtitle()->text(), "token=dirSECRET");
    EXPECT_EQ(card(command)->folderText()->text(), folder);
}

// A full-screen program's card shows the text it drew: a line that wraps at the window's edge
// (vim writes the letter at the edge twice to make the terminal wrap it) reads as the file
// holds it, so its secrets are masked, and nothing is written twice.
TEST_F(MaskedViewsTest, AFullScreenProgramsOutputIsTheTextItDrew)
{
    QTemporaryDir scratch;
    QFile file(scratch.filePath("alt.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name reaches the window's edge seven letters in, at "DB_PASS".
    file.write(QByteArray(host()->terminalView()->columns() - 7, ' ') + "DB_PASSWORD=wraplkA and password=wraplkB\n");
    file.close();
    const QString command = "vim -u NONE " + file.fileName();
    type(command);
    press(Qt::Key_Return);
    const auto running = [&] {
        const QList<TerminalCommandBlock> &blocks = tab()->commandBlocks();
        return !blocks.isEmpty() && blocks.last().command == command ? blocks.last().outputTail : QString();
    };
    ASSERT_TRUE(waitFor([&] { return running().contains("wraplkB"); })) << running().toStdString();
    type(":q!");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return hasBlock(tab(), command, 0) && atPrompt(tab()); }));
    const QString tail = tab()->commandBlocks().last().outputTail;
    EXPECT_TRUE(tail.contains("DB_PASSWORD=wraplkA and password=wraplkB")) << tail.toStdString();
    EXPECT_FALSE(tail.contains("PASSS")) << tail.toStdString();

    openInspector();
    ASSERT_TRUE(waitFor([&] { return card(command) != nullptr; }));
    const QString shown = card(command)->outputText()->fullText();
    EXPECT_TRUE(shown.contains("DB_PASSWORD=[REDACTED] and password=[REDACTED]")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("wraplk")) << shown.toStdString();
}

// What the window shows of the widget: the window's backing store, with whatever a paint left
// there (a fresh rendering of the widget would hide what a paint failed to cover).
QImage shownPixels(QWidget *widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint());
    return widget->window()
        ->windowHandle()
        ->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

QStringList chipTexts(CommandBlockCard *card)
{
    QStringList texts;
    for (QLabel *chip : card->chips())
        if (chip->isVisibleTo(card))
            texts.append(chip->text());
    return texts;
}

// The card of a failed verbose ssh login shows the line that says how the login failed, as
// the tab's diagnosis reads it, not the first debug line that names a missing file; neither
// it nor `git status` output is called YAML.
TEST_F(CommandInspectorViewTest, CardsShowTheFailureLineTheDiagnosisReadsAndOnlyTrueFindings)
{
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    const QString ssh = QStringLiteral("ssh -vvv -F /dev/null -o BatchMode=yes -o StrictHostKeyChecking=no "
                                       "-o UserKnownHostsFile=/dev/null -o IdentitiesOnly=yes -i %1 -p %2 127.0.0.1 true")
                            .arg(servers.strangerKey())
                            .arg(port);
    ASSERT_TRUE(run(tab(), ssh, 255));

    const QString repository = folder.filePath("repository");
    const auto git = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(repository);
        process.start("git", QStringList{"-c", "user.name=T", "-c", "user.email=t@example.com"} + arguments);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(QDir().mkpath(repository + "/src"));
    for (const char *name : {"src/a.c", "src/b.c"}) {
        QFile file(repository + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("int x;\n");
    }
    ASSERT_TRUE(git({"init", "-q"}) && git({"add", "."}) && git({"commit", "-q", "-m", "start"}));
    for (const char *name : {"src/a.c", "src/b.c"}) {
        QFile file(repository + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("int y;\n");
    }
    const QString status = "git -C " + repository + " status";
    ASSERT_TRUE(run(tab(), status));
    openInspector();

    CommandBlockCard *login = card(ssh);
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->diagnosticRow()->isVisible());
    const QString line = login->diagnosticRow()->findChild<ClampedLabel *>()->fullText();
    EXPECT_EQ(line.toStdString(), (LoopbackSSHServers::userName() + "@127.0.0.1: Permission denied (publickey).").toStdString());
    EXPECT_EQ(line.toStdString(), CommandBlockDiagnostics::fromCommandBlocks({login->content().block}, true)
                                      .recentFailureDiagnostic.value_or(QString())
                                      .toStdString());
    const QString yaml = L10n::string(localizationKey(TerminalOutputInsightKind::yaml));
    EXPECT_FALSE(chipTexts(login).contains(yaml)) << chipTexts(login).join(", ").toStdString();

    CommandBlockCard *changes = card(status);
    ASSERT_NE(changes, nullptr);
    ASSERT_TRUE(changes->outputText()->fullText().contains("modified:")) << changes->outputText()->fullText().toStdString();
    EXPECT_FALSE(chipTexts(changes).contains(yaml)) << chipTexts(changes).join(", ").toStdString();
}

// A block keeps only the end of a long output, cut inside a line: its card's preview starts at
// a whole line and says how much of the output came before it.
TEST_F(CommandInspectorViewTest, ThePreviewOfALongOutputSaysWhereItStarts)
{
    const QString command = "seq -f 'line %g' 2000";
    ASSERT_TRUE(run(tab(), command));
    openInspector();
    CommandBlockCard *long_ = card(command);
    ASSERT_NE(long_, nullptr);
    const QStringList preview = long_->outputText()->fullText().split('\n');
    ASSERT_GE(preview.size(), 3);
    static const QRegularExpression wholeLine("^line ([0-9]+)$");
    const QRegularExpressionMatch first = wholeLine.match(preview.at(1));
    ASSERT_TRUE(first.hasMatch()) << preview.mid(0, 3).join(" | ").toStdString();
    const int from = first.captured(1).toInt();
    EXPECT_GT(from, 1);
    qint64 before = 0;
    for (int number = 1; number < from; ++number)
        before += QStringLiteral("line %1\n").arg(number).size();
    EXPECT_EQ(preview.first().toStdString(), L10n::format("command_inspector.output_cut", before).toStdString());
    // What the card shows begins there.
    EXPECT_TRUE(long_->outputText()->text().startsWith(preview.first().left(12))) << long_->outputText()->text().toStdString();
    EXPECT_TRUE(long_->outputText()->text().contains(preview.at(1))) << long_->outputText()->text().toStdString();
    // Copying still gives all that was kept.
    long_->button(CommandBlockCard::Action::copyOutput)->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().trimmed().endsWith("\nline 2000"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\n" + preview.at(1) + "\n"));
}

TEST_F(CommandInspectorViewTest, RowsThatMoveLeaveNothingOfTheOldCardsBetweenThem)
{
    for (const char *command : {"seq 1 6", "echo short-a", "seq 10 16", "echo short-b", "seq 20 26"})
        ASSERT_TRUE(run(tab(), command));
    openInspector();
    CommandBlockListView *list = inspector()->list();
    const QColor background = list->viewport()->palette().color(QPalette::Base);
    // The bands between the cards and beside them: the list's own background only.
    auto gapsShowTheBackground = [&] {
        const QImage shown = shownPixels(list->viewport());
        if (shown.isNull())
            return false;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            const int y = rect.bottom() - CommandBlockCardDelegate::gap / 2;
            if (y < 0 || y >= shown.height())
                continue;
            for (const int x : {2, shown.width() / 2, shown.width() - 16})
                if (shown.pixelColor(x, y).rgb() != background.rgb())
                    return false;
        }
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return listed().size() == 5 && gapsShowTheBackground(); }));
    // Fewer, shorter rows: their gaps now lie where the tall cards were drawn.
    inspector()->searchField()->setText("short");
    // The tab's output holds the word too: its excerpt comes on top with the next snapshot.
    ASSERT_TRUE(waitFor([&] { return listed() == QStringList({"<history>", "echo short-b", "echo short-a"}); }));
    EXPECT_TRUE(waitFor(gapsShowTheBackground)) << "the old cards still show between the new ones";
}

}  // namespace
