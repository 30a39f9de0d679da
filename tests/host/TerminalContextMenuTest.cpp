// The context menu's smart section over real selections, its actions against a real shell and
// the clipboard, and the drag selection's scrolling past the view's edge.
#include "HostedTab.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// Stands in for the desktop's handler of web links.
class LinkHandler : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival. The test compares the whole list, so a link delivered twice would
    // fail it as well as one that never came.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by its name, given as the string "open" in the test, so a
    // rename has to change both. The call goes through the meta-object, which is why the class
    // needs Q_OBJECT and the moc include at the end.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// Counts the mouse events a widget receives, by type.
class MouseEventLog : public QObject
{
public:
    // A type not seen yet counts as 0, since QHash::value gives a default int and adds no entry.
    int count(QEvent::Type type) const { return m_counts.value(type); }

protected:
    // The filter sees an event before the widget does, and the base class's false lets it go on to
    // the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_counts[event->type()] += 1;
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QEvent::Type, int> m_counts;
};

// Expected titles are looked up by key, so the tests hold no literal wording of the menu.
QString key(const char *name) { return L10n::string(QString::fromLatin1(name)); }

// The menu's entries as "title" or "title > item" lines, in order; separators as "-".
QStringList entries(QMenu *menu, const QString &prefix = {})
{
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            // A separator inside a submenu carries the prefix too, so a bare "-" is one of the top
            // level.
            lines.append(prefix + QStringLiteral("-"));
            continue;
        }
        // A submenu gives its own title as a line first, then its items with the grown prefix:
        // "A", "A > B", "A > B > C".
        lines.append(prefix + action->text());
        if (action->menu())
            lines += entries(action->menu(), prefix + action->text() + QStringLiteral(" > "));
    }
    return lines;
}

// Searches depth first in menu order: a submenu's own title is tried before its items, and the
// search goes on with the next entry when the submenu holds no match. Null when no level has the
// title.
QAction *find(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction *inner = find(action->menu(), title))
                return inner;
    }
    return nullptr;
}

// A view showing only `text`, all of it selected, in a tab of a shell of `syntax`.
std::unique_ptr<FocusableTerminalView> selecting(const QString &text, ShellSyntax syntax = ShellSyntax::posixAnsiC)
{
    auto view = std::make_unique<FocusableTerminalView>();
    // Captured by value, because the view keeps this callback after the function has returned.
    view->promptShellSyntax = [syntax] { return syntax; };
    view->resize(640, 360);
    view->feedText(text);
    // Selecting comes after feeding, so that the selection has the text to cover.
    view->selectAll();
    return view;
}

// Text that is on the system clipboard, read by another X client where there is one.
QString clipboardText()
{
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    // Qt answers from its own data while this process owns the clipboard, so only a separate
    // reader shows that the text can be fetched through the X server.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xclip.isEmpty())
        return QApplication::clipboard()->text();
    QString text;
    // The owner answers requests from the event loop, so the reader runs beside it.
    QProcess reader;
    reader.start(xclip, {"-o", "-selection", "clipboard"});
    // qWaitFor keeps processing events. A blocking wait would leave xclip's request unanswered,
    // and both processes would wait for each other. A reader that failed to start is NotRunning
    // too, so that case ends the wait at once.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 30000))
        ADD_FAILURE() << "xclip did not end";
    return QString::fromUtf8(reader.readAllStandardOutput());
}

TEST(TerminalContextMenu, WithoutASelectionOnlyTheFixedItems)
{
    FocusableTerminalView view;
    std::unique_ptr<QMenu> menu(view.makeContextMenu());
    // entries() lists titles whether or not an item is enabled, so this fixes which items are
    // there and their order, not which can be used.
    EXPECT_EQ(entries(menu.get()), (QStringList{key("terminal.context.type_escaped_selection"), "-", key("action.copy"),
                                                key("action.paste"), key("action.select_all")}));
}

TEST(TerminalContextMenu, EachKindOfSelectionGetsItsItems)
{
    const QString fixedHead = key("terminal.context.type_escaped_selection");
    // Both lists hold lines as entries() writes them. A submenu's bare title under `absent` rules
    // out the whole submenu, since that line comes with every submenu.
    struct Case {
        const char *selection;
        QStringList present;
        QStringList absent;
    };
    // Several rows differ by little: "8080" is offered as a process id while ":8080" is a port,
    // and "a%20b" can be URL-decoded while "plain words", which has no escape, cannot.
    const Case cases[] = {
        {"8080",
         {key("terminal.context.pid_submenu") + " > " + key("terminal.context.type_pid_kill9")},
         {key("terminal.context.port_submenu"), key("terminal.context.open_url")}},
        {":8080",
         {key("terminal.context.port_submenu") + " > " + key("terminal.context.open_localhost_port")},
         {key("terminal.context.pid_submenu")}},
        {"localhost:3000/api",
         {key("terminal.context.open_url"), key("terminal.context.type_curl_command"),
          key("terminal.context.port_submenu")},
         {key("terminal.context.path_submenu"), key("terminal.context.type_rg_command")}},
        {"abc1234",
         {key("terminal.context.git_submenu") + " > " + key("terminal.context.type_git_show_stat")},
         {key("terminal.context.path_submenu")}},
        {"{\"b\":1,\"a\":2}",
         {key("terminal.context.json_submenu") + " > " + key("terminal.context.copy_pretty_json")},
         {key("terminal.context.type_rg_command")}},
        {"aGVsbG8h",
         {key("terminal.context.transform_submenu") + " > " + key("terminal.context.copy_base64_decoded")},
         {}},
        {"a%20b",
         {key("terminal.context.transform_submenu") + " > " + key("terminal.context.copy_url_decoded"),
          key("terminal.context.transform_submenu") + " > " + key("terminal.context.copy_url_encoded")},
         {}},
        {"plain words",
         {key("terminal.context.type_rg_command"),
          key("terminal.context.transform_submenu") + " > " + key("terminal.context.copy_base64_encoded")},
         {key("terminal.context.transform_submenu") + " > " + key("terminal.context.copy_url_decoded"),
          key("terminal.context.path_submenu")}},
    };
    for (const Case &c : cases) {
        const auto view = selecting(QString::fromUtf8(c.selection));
        std::unique_ptr<QMenu> menu(view->makeContextMenu());
        const QStringList lines = entries(menu.get());
        // The head and the last four lines are the same for every selection; what depends on the
        // selection lies between them. With 9 lines, mid(5) gives the last four.
        EXPECT_EQ(lines.first(), fixedHead);
        EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{"-", key("action.copy"), key("action.paste"), key("action.select_all")}));
        // Only membership is checked here, so a selection may get further items without failing.
        for (const QString &item : c.present)
            EXPECT_TRUE(lines.contains(item)) << c.selection << ": " << item.toStdString() << "\n"
                                              << lines.join('\n').toStdString();
        for (const QString &item : c.absent)
            EXPECT_FALSE(lines.contains(item)) << c.selection << ": " << item.toStdString();
    }
    // The port's items open and describe the loopback address.
    const auto port = selecting(QStringLiteral(":8080"));
    std::unique_ptr<QMenu> menu(port->makeContextMenu());
    // The action's data carries what it would open or type, so the test can read it without
    // triggering anything.
    EXPECT_EQ(find(menu.get(), key("terminal.context.open_localhost_port"))->data().toUrl(), QUrl("http://127.0.0.1:8080"));
    EXPECT_EQ(find(menu.get(), key("terminal.context.type_port_lsof"))->data().toString(),
              QStringLiteral("lsof -nP -iTCP:8080 -sTCP:LISTEN"));
}

TEST(TerminalContextMenu, AnExistingFolderGetsThePathItemsInOrder)
{
    QTemporaryDir folder;
    // The space in the name makes quoting necessary, which the expected cd command below shows.
    const QString path = folder.filePath(QStringLiteral("my dir"));
    ASSERT_TRUE(QDir().mkpath(path));
    const auto view = selecting(path);
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    const QString submenu = key("terminal.context.path_submenu") + QStringLiteral(" > ");
    QStringList pathItems;
    // The prefix ends in " > ", so the submenu's own title line does not match and only its items
    // are collected.
    for (const QString &line : entries(menu.get()))
        if (line.startsWith(submenu))
            pathItems.append(line.mid(submenu.size()));
    // Comparing whole lists checks the order and also that nothing else, such as a separator,
    // stands among the items.
    EXPECT_EQ(pathItems, (QStringList{key("terminal.context.copy_escaped_path"), key("terminal.context.type_cd_path"),
                                      key("terminal.context.reveal_in_finder"), key("terminal.context.type_ls_path"),
                                      key("terminal.context.type_stat_path"), key("terminal.context.type_file_path"),
                                      key("terminal.context.type_rm_path")}));
    EXPECT_EQ(find(menu.get(), key("terminal.context.type_cd_path"))->data().toString(),
              QStringLiteral("cd '") + path + QStringLiteral("'"));

    // A shell the app cannot name gets no quoted name: the submenu says so instead.
    const auto unnamed = selecting(path, ShellSyntax::unknown);
    // The path is the same as before; only the shell's syntax differs.
    std::unique_ptr<QMenu> unnamedMenu(unnamed->makeContextMenu());
    QStringList unnamedItems;
    for (const QString &line : entries(unnamedMenu.get()))
        if (line.startsWith(submenu))
            unnamedItems.append(line.mid(submenu.size()));
    EXPECT_EQ(unnamedItems, QStringList{key("terminal.context.path_shell_unknown")});
    const QAction *note = find(unnamedMenu.get(), key("terminal.context.path_shell_unknown"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isEnabled());
}

TEST(TerminalContextMenu, CopiesReachTheClipboardAndOpensGoToTheDesktop)
{
    const auto view = selecting(QStringLiteral("token=abc {\"z\":[1],\"a\":true}"));
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    // Each copy replaces the clipboard's content, so it has to be read back before the next one is
    // triggered.
    find(menu.get(), key("terminal.context.copy_markdown_selection"))->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("```text\ntoken=abc {\"z\":[1],\"a\":true}\n```"));
    find(menu.get(), key("terminal.context.copy_base64_encoded"))->trigger();
    // The selection is 28 bytes, one more than a multiple of three, so the 40 characters end in
    // two padding signs.
    EXPECT_EQ(clipboardText(), QStringLiteral("dG9rZW49YWJjIHsieiI6WzFdLCJhIjp0cnVlfQ=="));

    // Opening a link goes to the desktop's handler of its scheme.
    LinkHandler handler;
    // Registered for the whole process and before the trigger, so that the link comes here instead
    // of opening a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &handler, "open");
    const auto address = selecting(QStringLiteral("localhost:3000"));
    std::unique_ptr<QMenu> links(address->makeContextMenu());
    find(links.get(), key("terminal.context.open_url"))->trigger();
    // The handler is a local object that QDesktopServices does not own, so it is unregistered
    // before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(handler.opened, QList<QUrl>{QUrl(QStringLiteral("http://localhost:3000"))});
}

TEST(TerminalContextMenu, TypedCommandsWaitOnThePromptAndControlCharactersAreRefused)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    // A shell function is found before a program on PATH, so this `git` runs in place of a real
    // one and needs no repository. It adds one line of its arguments to the record per call, so
    // the file exists only once a command has run. arg() replaces %1 and leaves printf's %s alone.
    ASSERT_TRUE(tab.run(QStringLiteral("git() { printf '%s\\n' \"$*\" >> '%1'; }; echo abc1234").arg(record)));
    // The hash the shell printed, selected from the screen.
    tab.view()->feedText(QString());
    const auto selected = selecting(QStringLiteral("abc1234"));
    std::unique_ptr<QMenu> menu(selected->makeContextMenu());
    // The command is taken from the menu of a separate view and handed to the tab's view, so the
    // text typed is the one the menu built.
    const QVariant command = find(menu.get(), key("terminal.context.type_git_show_stat"))->data();
    tab.view()->typeRepresentedCommand(command);
    // Waiting for the text to show comes first: before that, a missing record would prove nothing.
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("git show --stat abc1234")); }));
    EXPECT_FALSE(QFile::exists(record)) << "typed, not run";
    tab.press(Qt::Key_Return);
    // The shell creates the file before printf writes to it, so the wait is for the full content
    // and not for the file alone.
    ASSERT_TRUE(waitFor([&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "show --stat abc1234\n";
    }));
    ASSERT_TRUE(tab.waitForPrompt());
    // A line break would run it at once; an escape would be a key.
    const int before = tab.prompts();
    // Three values that must not be typed: text with a line break, text with the sequence the Up
    // key sends, and a link, which is no command text.
    tab.view()->typeRepresentedCommand(QStringLiteral("git evil\n"));
    tab.view()->typeRepresentedCommand(QStringLiteral("git \x1b[Aevil"));
    tab.view()->typeRepresentedCommand(QUrl(QStringLiteral("http://x")));
    tab.press(Qt::Key_Return);
    // A further prompt means the shell has dealt with the Return. Had any of the refused text
    // reached its line, the function would have added to the record by then.
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > before; }));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "show --stat abc1234\n");
}

TEST(SelectionAutoscroll, DraggingPastTheTopScrollsEveryTickAndStopsOnRelease)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    // Fills the history, so that there are older lines to scroll to.
    ASSERT_TRUE(tab.run(QStringLiteral("seq 1 400")));
    FocusableTerminalView *view = tab.view();
    QWidget *viewport = view->viewport();
    const QPoint start(40, viewport->height() / 2);
    // On an X display the pointer itself is moved (xdotool), so the events come from the
    // window system; elsewhere they are sent to the view.
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    MouseEventLog seen;
    // Installed on the viewport, the widget the mouse events are delivered to.
    viewport->installEventFilter(&seen);
    const bool realPointer = QGuiApplication::platformName() == QLatin1String("xcb") && !xdotool.isEmpty();
    if (realPointer) {
        // The X server sends pointer events to the window under the pointer, so the tab's window
        // has to be on top and exposed first.
        tab.window.raise();
        tab.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab.window));
    }
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        if (realPointer) {
            const QPoint global = viewport->mapToGlobal(at);
            // A point above the window can lie above the screen, where the pointer cannot go, so y
            // stops at 0. With --sync, xdotool waits for the pointer to have moved before it
            // presses or releases.
            QStringList arguments{"mousemove", "--sync", QString::number(global.x()), QString::number(std::max(0, global.y()))};
            if (type == QEvent::MouseButtonPress)
                arguments += {"mousedown", "1"};
            if (type == QEvent::MouseButtonRelease)
                arguments += {"mouseup", "1"};
            // Counted before the pointer acts, so an earlier event of the same type, such as the
            // first of the two presses, is not taken for this one.
            const int before = seen.count(type);
            QProcess::execute(xdotool, arguments);
            // The event reaches the view from the event loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return seen.count(type) > before; }, 10000))
                << "the X server's event never reached the view";
            return;
        }
        // Qt reports a move with no button as its cause; the buttons held during it are passed
        // separately. For a release the caller passes none, as the button is already up.
        QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A drag that stays inside the view selects without scrolling.
    mouse(QEvent::MouseMove, start + QPoint(30, 0), Qt::LeftButton);
    EXPECT_FALSE(view->isSelectionAutoscrolling());
    // Held still above the view: the terminal keeps scrolling toward older lines and the
    // selection follows.
    mouse(QEvent::MouseMove, QPoint(40, -60), Qt::LeftButton);
    // No further move is sent after this one, so the scrolling awaited below has to go on by
    // itself.
    EXPECT_TRUE(view->isSelectionAutoscrolling());
    ASSERT_TRUE(waitFor([&] { return view->scrollOffset() >= 3 * view->rows(); }));
    // With 24 rows, for example, scrolling 72 lines from a drag begun at row 12 selects about 84
    // lines, well over the 48 asked for.
    EXPECT_GT(view->selectedText().count(QLatin1Char('\n')), 2 * view->rows());
    mouse(QEvent::MouseButtonRelease, QPoint(40, -60), Qt::NoButton);
    EXPECT_FALSE(view->isSelectionAutoscrolling());

    // Below the view it scrolls back toward the newest lines; back inside, it stops.
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The view is still scrolled up from the first drag, which leaves lines below to scroll back
    // to; offset 0 is the newest end.
    mouse(QEvent::MouseMove, QPoint(40, viewport->height() + 40), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view->scrollOffset() == 0; }));
    mouse(QEvent::MouseMove, start, Qt::LeftButton);
    // Checked while the button is still down, so it is the return into the view that ends the
    // scrolling and not the release.
    EXPECT_FALSE(view->isSelectionAutoscrolling());
    mouse(QEvent::MouseButtonRelease, start, Qt::NoButton);
}

}  // namespace

#include "TerminalContextMenuTest.moc"
