// The whole application driven as a person drives it, on a private X display with a window
// manager, with each of its panels and a detached tab open in turn while the skin is changed
// in the settings window. One tab runs a command and a real server listens on a loopback port,
// so the panels have rows to show.
#include "LocalListeners.h"
#include "MainWindowFixture.h"
#include "RowMenus.h"
#include "X11Input.h"

#include "app/views/CommandBlockCard.h"
#include "app/views/CommandBlockCardDelegate.h"
#include "app/views/CommandBlockListView.h"
#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/IconButton.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "settings/views/SkinChoiceView.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/ListeningPortListView.h"
#include "sidebar/views/RunningCommandRow.h"
#include "sidebar/views/TaskPortPanelView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>

#include <functional>

namespace {

// What is open while the application is driven.
enum class Opened { nothing, inspector, tasks, palette, detachedPanel };

std::string nameOf(Opened opened)
{
    switch (opened) {
    case Opened::nothing: return "Nothing";
    case Opened::inspector: return "Inspector";
    case Opened::tasks: return "TasksAndPorts";
    case Opened::palette: return "Palette";
    case Opened::detachedPanel: return "DetachedPanel";
    }
    return {};
}

class WholeAppDrive : public MainWindowFixture, public ::testing::WithParamInterface<Opened>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        server = listeners.startHttpServer();
        ASSERT_GT(server.pid, 0);
        // A second tab runs a command for the whole run; the first stays at its prompt.
        clickAt(sidebar()->newTabButton());
        ASSERT_TRUE(waitFor([this] { return workspace().tabs().size() == 2 && atPrompt(workspace().tabs().last()); }));
        typeLine(QStringLiteral("sleep 600"));
        ASSERT_TRUE(waitFor([this] { return app->tabsWithRunningCommands() == 1; }));
        clickAt(rowOf(sidebar(), workspace().tabs().first()));
        ASSERT_TRUE(waitFor([this] { return selected() == workspace().tabs().first(); }));
    }

    void TearDown() override
    {
        for (const QPointer<TerminalSession> &tab : std::as_const(detached))
            if (tab && DetachedTerminalPanelManager::shared().isDetached(tab->id()))
                DetachedTerminalPanelManager::shared().close(tab);
        if (app)
            MainWindowFixture::TearDown();
    }

    SidebarView *sidebar() const { return app->contentView()->sidebar(); }
    TerminalSession *selected() const { return workspace().selectedSession(); }
    // The window raised and given the keys by the window manager, as Alt+Tab does.
    static void bringForward(QWidget *window)
    {
        if (window->isActiveWindow())
            return;
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())});
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The settings window, opened with Ctrl+, at one of its pages.
    SettingsView *settingsAt(SettingsTab tab)
    {
        if (!SettingsWindowOpener::window() || !SettingsWindowOpener::window()->isVisible())
            pressKey(QStringLiteral("ctrl+comma"));
        if (!waitFor([] { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); })) {
            ADD_FAILURE() << "Ctrl+, showed no settings window";
            return nullptr;
        }
        bringForward(SettingsWindowOpener::window());
        SettingsView *view = SettingsWindowOpener::window()->view();
        for (SettingsTabRow *row : view->sidebar()->rows())
            if (row->tab() == tab)
                clickAt(row);
        EXPECT_TRUE(waitFor([&] { return view->currentPage() == view->page(tab); }));
        return view;
    }
    // Scrolled into view, as the user scrolls to it, then clicked.
    static void clickOnPage(SettingsView *view, SettingsTab tab, QWidget *control)
    {
        ASSERT_NE(control, nullptr);
        // A page made on its first visit is laid out a moment later: it scrolls once it is.
        ASSERT_TRUE(waitFor([&] {
            view->pageScrollArea(tab)->ensureWidgetVisible(control);
            return control->visibleRegion().contains(control->rect().center());
        }));
        clickAt(control);
    }

    void open(Opened opened)
    {
        ContentView *content = app->contentView();
        switch (opened) {
        case Opened::nothing:
            return;
        case Opened::inspector:
            clickAt(sidebar()->inspectorButton());
            ASSERT_TRUE(waitFor([content] { return content->commandInspector() && content->commandInspector()->isVisible(); }));
            return;
        case Opened::tasks:
            openTasks();
            return;
        case Opened::palette:
            pressKey(QStringLiteral("ctrl+shift+p"));
            ASSERT_TRUE(waitFor([content] { return content->commandPalette() && content->commandPalette()->isVisible(); }));
            return;
        case Opened::detachedPanel:
            detachSelected();
            return;
        }
    }

    // The selected tab goes into a panel of its own through its row's menu.
    void detachSelected()
    {
        TerminalSession *tab = selected();
        detached.append(tab);
        ASSERT_NE(detachThroughRowMenu(sidebar(), tab), nullptr);
    }
    void changeSkinTo(TerminalVisualSkin skin)
    {
        SettingsView *view = settingsAt(SettingsTab::appearance);
        ASSERT_NE(view, nullptr);
        clickOnPage(view, SettingsTab::appearance, view->page(SettingsTab::appearance)->findChild<SkinChoiceView *>(rawValue(skin)));
        ASSERT_TRUE(waitFor([&] { return app->preferences().skin() == skin; }));
        const QColor background = TerminalSkin::terminalBackground(skin);
        FocusableTerminalView *terminal = terminalOf(workspace().tabs().first());
        ASSERT_TRUE(waitFor([terminal, background] {
            const auto rgb = terminal->terminalPalette().background;
            return QColor(rgb.red, rgb.green, rgb.blue) == background;
        }));
        if (TaskPortPanelView *panel = app->contentView()->taskPanel())
            expectPanelShows(panel, skin);
    }
    // The tasks panel's backdrop in the skin's colours, and its rows there again, made in them.
    void expectPanelShows(TaskPortPanelView *panel, TerminalVisualSkin skin)
    {
        QImage expected(panel->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), TerminalSkinPalette::backdrop(skin));
        painter.fillRect(expected.rect(), TerminalSkin::sidebarGradient(skin));
        painter.end();
        const QPoint corner(3, panel->height() - 3);
        EXPECT_TRUE(waitFor([&] { return panel->grab().toImage().pixelColor(corner) == expected.pixelColor(corner); }))
            << "the panel's corner shows " << panel->grab().toImage().pixelColor(corner).name().toStdString() << ", not "
            << expected.pixelColor(corner).name().toStdString();
        EXPECT_TRUE(waitFor([&] { return panelListsEverything(panel); })) << "the rows are not there again";
    }
    bool panelListsEverything(TaskPortPanelView *panel) const
    {
        if (panel->runningRows().size() != 1)
            return false;
        for (const LocalListeningPort &port : panel->filteredPorts())
            if (port.port == server.port)
                return true;
        return false;
    }
    void openTasks()
    {
        ContentView *content = app->contentView();
        clickAt(sidebar()->tasksButton());
        ASSERT_TRUE(waitFor([content] { return content->taskPanel() && content->taskPanel()->isVisible(); }));
        ASSERT_TRUE(waitFor([content, this] {
            TaskPortPanelView *panel = content->taskPanel();
            if (panelListsEverything(panel))
                return true;
            if (!panel->scanner().isScanning())
                clickAt(panel->refreshButton());
            return false;
        })) << "the panel lists the running command and the server's port";
    }

    LocalListeners listeners;
    LocalListeners::Listener server;
    QList<QPointer<TerminalSession>> detached;
};

TEST_P(WholeAppDrive, TheSkinChangesInTheSettingsWindowWithItOpen)
{
    // The settings window comes first: a sheet holds the main window and its keys.
    ASSERT_NE(settingsAt(SettingsTab::appearance), nullptr);
    bringForward(window());
    open(GetParam());
    if (HasFatalFailure())
        return;
    changeSkinTo(TerminalVisualSkin::midnight);
    changeSkinTo(TerminalVisualSkin::linen);
}

// The help Qt shows for the pointer, as the text a person reads ("nothing" when none shows).
std::string toolTipShown() { return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("nothing"); }

bool helpShown(const QString &help)
{
    return waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == help; });
}

// Buttons that show only an icon say what they do: the pointer resting on one of the
// inspector's card buttons brings up its help, also where it came to rest in one move on a
// card it had not been over before (the card comes alive under it as it arrives).
TEST_F(WholeAppDrive, ThePointerRestingOnAnInspectorCardButtonShowsWhatItDoes)
{
    for (const QString &command : {QStringLiteral("echo first"), QStringLiteral("echo second")}) {
        typeLine(command);
        ASSERT_TRUE(waitFor([&] { return hasBlock(selected(), command, 0) && atPrompt(selected()); }));
    }
    open(Opened::inspector);
    CommandBlockListView *list = app->contentView()->commandInspector()->list();
    ASSERT_TRUE(waitFor([list] { return list->model()->rowCount() >= 2; }));
    const auto cardPlace = [list](int row) {
        return CommandBlockCardDelegate::cardRect(list->visualRect(list->model()->index(row, 0)), row);
    };
    pointerTo(list->viewport()->mapToGlobal(cardPlace(0).center()));
    CommandBlockCard *card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (CommandBlockCard *candidate : list->findChildren<CommandBlockCard *>())
            if (candidate->isVisible())
                card = candidate;
        return card != nullptr;
    }));
    QList<std::pair<QPoint, QString>> helps;
    for (QToolButton *button : card->findChildren<QToolButton *>()) {
        if (!button->isVisible())
            continue;
        SCOPED_TRACE(button->accessibleName().toStdString());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->accessibleName().isEmpty());
        ASSERT_TRUE(pointerOnto(button));
        EXPECT_TRUE(helpShown(button->toolTip())) << "shown: " << toolTipShown();
        helps.append({button->mapTo(card, button->rect().center()), button->toolTip()});
    }
    ASSERT_FALSE(helps.isEmpty());
    // From a button of one card straight onto the same button of the other, and back.
    for (qsizetype at = 0; at < helps.size(); ++at) {
        SCOPED_TRACE(helps.at(at).second.toStdString());
        const int row = at % 2 == 0 ? 1 : 0;
        pointerTo(list->viewport()->mapToGlobal(cardPlace(row).topLeft() + helps.at(at).first));
        EXPECT_TRUE(helpShown(helps.at(at).second)) << "shown: " << toolTipShown();
    }
}

// A listening port's drawn buttons say what they do: to the pointer resting on them after the
// panel was scrolled to the port, and to a screen reader walking the panel's accessible tree,
// which finds each by name where it is drawn and can press it.
TEST_F(WholeAppDrive, APortsIconButtonsSayWhatTheyDoToThePointerAndToAScreenReader)
{
    openTasks();
    TaskPortPanelView *panel = app->contentView()->taskPanel();
    ListeningPortListView *ports = panel->portList();
    const QList<LocalListeningPort> listed = panel->filteredPorts();
    const auto found = std::find_if(listed.cbegin(), listed.cend(), [this](const LocalListeningPort &port) { return port.port == server.port; });
    ASSERT_NE(found, listed.cend());
    const int row = int(found - listed.cbegin());
    using Button = ListeningPortListView::Button;
    for (const Button button : {Button::open, Button::copy, Button::kill}) {
        const QString help = ListeningPortRowDelegate::buttonHelp(button);
        SCOPED_TRACE(help.toStdString());
        ASSERT_TRUE(waitFor([&] {
            settleLayouts();
            ports->scrollTo(ports->model()->index(row, 0));
            return ports->viewport()->visibleRegion().contains(ports->buttonRect(row, button).center());
        }));
        pointerTo(ports->viewport()->mapToGlobal(ports->buttonRect(row, button).center()));
        EXPECT_TRUE(helpShown(help)) << "shown: " << toolTipShown();
    }

    // Every button a screen reader finds among the ports has a name; the port's three are
    // found where they are drawn.
    QMap<QString, QAccessibleInterface *> portButtons;
    const QRect portList(ports->viewport()->mapToGlobal(QPoint(0, 0)), ports->viewport()->size());
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        for (int at = 0; node && depth < 64 && at < node->childCount(); ++at) {
            QAccessibleInterface *child = node->child(at);
            if (!child)
                continue;
            if (child->role() == QAccessible::Button && portList.contains(child->rect())) {
                EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "a nameless button at " << child->rect().x() << "," << child->rect().y();
                for (const Button button : {Button::open, Button::copy, Button::kill})
                    if (child->rect() == QRect(ports->viewport()->mapToGlobal(ports->buttonRect(row, button).topLeft()), ports->buttonRect(row, button).size()))
                        portButtons.insert(child->text(QAccessible::Name), child);
            }
            walk(child, depth + 1);
        }
    };
    walk(QAccessible::queryAccessibleInterface(panel), 0);
    QStringList expected{ListeningPortRowDelegate::buttonHelp(Button::open), ListeningPortRowDelegate::buttonHelp(Button::copy),
                         ListeningPortRowDelegate::buttonHelp(Button::kill)};
    expected.sort();
    EXPECT_EQ(QStringList(portButtons.keys()).join(u'|').toStdString(), expected.join(u'|').toStdString());
    // Pressed by the screen reader, Copy puts the port's address on the clipboard as a click does.
    QAccessibleInterface *copy = portButtons.value(ListeningPortRowDelegate::buttonHelp(Button::copy));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->actionInterface(), nullptr);
    QGuiApplication::clipboard()->clear();
    copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text().contains(QString::number(server.port)); }))
        << QGuiApplication::clipboard()->text().toStdString();
}

// The inspector's cards are drawn, but a screen reader walking the inspector finds each card
// and every button it shows by name, greyed where the card shows it greyed, and a press does
// what a click does.
TEST_F(WholeAppDrive, AScreenReaderFindsAndPressesEveryInspectorCardsButtons)
{
    const QStringList commands{QStringLiteral("echo first"), QStringLiteral("true")};
    for (const QString &command : commands) {
        typeLine(command);
        ASSERT_TRUE(waitFor([&] { return hasBlock(selected(), command, 0) && atPrompt(selected()); }));
    }
    open(Opened::inspector);
    CommandInspectorView *inspector = app->contentView()->commandInspector();
    CommandBlockListView *list = inspector->list();
    ASSERT_TRUE(waitFor([list] { return list->model()->rowCount() >= 2; }));
    settleLayouts();
    // The pointer is nowhere near the list: no card is a live widget.
    pointerTo(window()->mapToGlobal(QPoint(4, 4)));

    struct Found {
        QStringList names;
        QMap<QString, QAccessibleInterface *> buttons;
        QStringList greyed;
    };
    QMap<QString, Found> cards;
    const QRect listPlace(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
    const std::function<void(QAccessibleInterface *, QAccessibleInterface *, int)> walk
        = [&](QAccessibleInterface *node, QAccessibleInterface *card, int depth) {
              for (int at = 0; node && depth < 64 && at < node->childCount(); ++at) {
                  QAccessibleInterface *child = node->child(at);
                  if (!child)
                      continue;
                  QAccessibleInterface *holder = card;
                  if (child->role() == QAccessible::ListItem && listPlace.intersects(child->rect()))
                      holder = child;
                  if (child->role() == QAccessible::Button && listPlace.contains(child->rect())) {
                      const QString name = child->text(QAccessible::Name);
                      EXPECT_FALSE(name.isEmpty()) << "a nameless button at " << child->rect().x() << "," << child->rect().y();
                      if (holder) {
                          Found &found = cards[holder->text(QAccessible::Name)];
                          found.names.append(name);
                          found.buttons.insert(name, child);
                          if (child->state().disabled)
                              found.greyed.append(name);
                      }
                  }
                  walk(child, holder, depth + 1);
              }
          };
    walk(QAccessible::queryAccessibleInterface(inspector), nullptr, 0);

    // The buttons a card shows, as its live widget names them.
    CommandBlockCard *live = list->liveBlockCard(0);
    ASSERT_NE(live, nullptr);
    QStringList shown;
    for (QToolButton *button : live->findChildren<QToolButton *>())
        if (button->isVisibleTo(live))
            shown.append(button->accessibleName());
    ASSERT_GE(shown.size(), 3);
    const QString copyCommand = live->button(CommandBlockCard::Action::copyCommand)->accessibleName();
    const QString copyOutput = live->button(CommandBlockCard::Action::copyOutput)->accessibleName();
    pointerTo(window()->mapToGlobal(QPoint(4, 4)));
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        const auto named = std::find_if(cards.keyBegin(), cards.keyEnd(), [&](const QString &name) { return name.contains(command); });
        ASSERT_NE(named, cards.keyEnd()) << "cards found: " << QStringList(cards.keys()).join(u'|').toStdString();
        const Found &found = cards.value(*named);
        EXPECT_EQ(found.names.join(u'|').toStdString(), shown.join(u'|').toStdString());
        // `true` printed nothing: its Copy Output is greyed, as its card draws it.
        EXPECT_EQ(found.greyed.contains(copyOutput), command == QStringLiteral("true")) << found.greyed.join(u'|').toStdString();
    }

    // Pressed by the screen reader, Copy Command of the older card puts its command on the clipboard.
    const auto older = std::find_if(cards.keyBegin(), cards.keyEnd(), [](const QString &name) { return name.contains(QStringLiteral("echo first")); });
    ASSERT_NE(older, cards.keyEnd());
    QAccessibleInterface *copy = cards.value(*older).buttons.value(copyCommand);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->actionInterface(), nullptr);
    QGuiApplication::clipboard()->clear();
    copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text() == QStringLiteral("echo first"); }))
        << QGuiApplication::clipboard()->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Opened, WholeAppDrive,
                         ::testing::Values(Opened::nothing, Opened::inspector, Opened::tasks, Opened::palette,
                                           Opened::detachedPanel),
                         [](const auto &info) { return nameOf(info.param); });

}  // namespace
