// The lists that grow with the user's data, in the whole application, at a large estate's size:
// - SSH profiles (50 000 unless told otherwise): an OpenSSH configuration of that many hosts
//   imported from the sidebar, a filter typed into the section's search key by key and
//   cleared, the sidebar scrolled through the list, a profile opened and made a favourite, and
//   the command palette (which lists the profiles too) opened and searched;
// - the other lists at 10 000 entries unless told otherwise: pinned learned commands (the
//   only records their store keeps beyond its limit) with the app started over them, the
//   quick-path and shortcut files holding that many entries (the stores read them whole and
//   keep 80 and 24), the inspector's cards while a tab runs that many commands (it keeps
//   200 blocks) and searched, and the task panel's listening ports (sockets opened by
//   listeners.py).
// Throughout, a 2 ms timer measures how long the window's event loop is held at a time; each
// step prints its time until the window painted the result and the longest hold. The
// resident memory before and after twenty changes of one profile is printed too.
//
//   bench_large_lists [HOSTS] [ENTRIES]
//
// Run it on a display (Xvfb :58 -screen 0 1600x1000x24) or with QT_QPA_PLATFORM=offscreen. It
// runs in a throw-away home with a plain bash prompt; update checks are off.
#include "AppBenchmark.h"
#include "ResidentMemory.h"

#include "app/CommandBlockListModel.h"
#include "app/CommandInspectorModel.h"
#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/ContentView.h"
#include "app/views/LearnedCommandSidebarSection.h"
#include "app/views/SidebarView.h"
#include "app/views/TidewellApp.h"
#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsTab.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/SSHProfileSidebarActions.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfileListView.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "sidebar/views/TerminalQuickPathSection.h"
#include "sidebar/views/TerminalShortcutSection.h"
#include "ssh/SSHConnectionStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The longest time between two ticks of a 2 ms timer since the last `restart`: how long the
// event loop could not answer, and how much of that time the window's thread was working (the
// rest it waited for a processor, on a busy machine).
class HoldMeter
{
public:
    HoldMeter()
    {
        m_ticker.setInterval(2);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const double wall = m_sinceTick.nsecsElapsed() / 1e6;
            const double cpu = threadMilliseconds();
            if (wall > m_longest) {
                m_longest = wall;
                m_longestWorking = cpu - m_cpuAtTick;
            }
            m_sinceTick.restart();
            m_cpuAtTick = cpu;
        });
        m_sinceTick.start();
        m_cpuAtTick = threadMilliseconds();
        m_ticker.start();
    }
    void restart()
    {
        m_longest = 0;
        m_longestWorking = 0;
        m_sinceTick.restart();
        m_cpuAtTick = threadMilliseconds();
    }
    // Includes the hold still under way.
    double longest() const { return std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6); }
    double longestWorking() const
    {
        return m_sinceTick.nsecsElapsed() / 1e6 > m_longest ? threadMilliseconds() - m_cpuAtTick : m_longestWorking;
    }
    static double threadMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
    double m_longestWorking = 0;
    double m_cpuAtTick = 0;
};

// Counts the paints of the widgets `targets` names and notes when the last one ended.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<bool(QObject *)> targets)
        : m_targets(std::move(targets))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_targets(watched))
            ++paints;
        return false;
    }

private:
    std::function<bool(QObject *)> m_targets;
};

HoldMeter *meter = nullptr;
std::vector<double> worst;

bool wait(const std::function<bool()> &condition, const char *what, int patience = 600000)
{
    if (QTest::qWaitFor(condition, patience))
        return true;
    std::printf("gave up waiting: %s\n", what);
    std::fflush(stdout);
    return false;
}

// Runs a step and reports its time until `done` and the window painted, and the longest hold.
bool step(const char *what, PaintWatch &watch, const std::function<void()> &act, const std::function<bool()> &done)
{
    meter->restart();
    const int before = watch.paints;
    QElapsedTimer clock;
    clock.start();
    act();
    if (!wait([&] { return done() && watch.paints > before; }, what))
        return false;
    const double elapsed = clock.nsecsElapsed() / 1e6;
    const double longest = meter->longest();
    worst.push_back(longest);
    std::printf("%-58s %9.1f ms   longest hold %7.1f ms (%6.1f ms working)\n", what, elapsed, longest,
                meter->longestWorking());
    std::fflush(stdout);
    return true;
}

void series(const char *what, std::vector<double> times, std::vector<double> holds)
{
    std::sort(times.begin(), times.end());
    std::sort(holds.begin(), holds.end());
    std::printf("%-58s median %6.1f ms, worst %6.1f ms   longest hold %7.1f ms (%zu steps)\n", what,
                times[times.size() / 2], times.back(), holds.back(), times.size());
    worst.push_back(holds.back());
    std::fflush(stdout);
}

QByteArray configuration(int hosts)
{
    QByteArray text = "Host *\n  ServerAliveInterval 30\n";
    for (int i = 0; i < hosts; ++i)
        text += "Host h" + QByteArray::number(i) + "\n  HostName 10." + QByteArray::number(i / 65536) + "."
                + QByteArray::number((i / 256) % 256) + "." + QByteArray::number(i % 256) + "\n  User ops\n";
    return text;
}

QList<LearnedCommandRecord> pinnedCommands(int count)
{
    QList<LearnedCommandRecord> records;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        LearnedCommandRecord record;
        record.command = QStringLiteral("kubectl --context prod-%1 get pods -n team-%2").arg(i).arg(i % 97);
        record.context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
        record.context.workingDirectory = QDir::homePath();
        record.context.capturedAt = now;
        record.id = LearnedCommandRecord::makeID(normalizedLearnedCommandText(record.command), record.context);
        record.observationCount = 3 + i % 5;
        record.successCount = record.observationCount;
        record.firstSeenAt = now.addSecs(-86400 - i);
        record.lastSeenAt = now.addSecs(-i);
        record.isPinned = true;
        records.append(record);
    }
    return records;
}

// Writes the quick-path and shortcut files with `count` entries each (every path an existing
// folder), far beyond what the stores keep.
// The command palette opened, the query typed into it key by key, each a step, then closed.
bool paletteSearched(ContentView &content, PaintWatch &window, const QByteArray &query)
{
    if (!step("command palette opened", window, [&] { content.presentCommandPalette(); },
              [&] { return content.commandPalette() && content.commandPalette()->isVisible(); }))
        return false;
    QString typed;
    for (const char key : query) {
        typed += QLatin1Char(key);
        if (!step(qPrintable(QStringLiteral("palette search typed: \"%1\"").arg(typed)), window,
                  [&] { QTest::keyClick(content.commandPalette()->searchField(), key); },
                  [&] { return content.commandPalette()->searchField()->text() == typed; }))
            return false;
    }
    content.dismissCommandPalette();
    return true;
}

bool writeOverfullStores(int count)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    QJsonArray paths;
    QJsonArray shortcuts;
    for (int i = 0; i < count; ++i) {
        const QString folder = QDir::home().filePath(QStringLiteral("work/project-%1").arg(i));
        if (!QDir().mkpath(folder))
            return false;
        paths.append(TerminalQuickPathRecord{folder, now.addSecs(-i), 1 + i % 9}.toJson());
        TerminalShortcut shortcut;
        shortcut.id = QUuid::createUuid();
        shortcut.title = QStringLiteral("deploy step %1").arg(i);
        shortcut.createdAt = now.addSecs(-i);
        shortcut.updatedAt = shortcut.createdAt;
        shortcut.events = {TerminalShortcutEvent(QUuid::createUuid(), 0, "echo step " + QByteArray::number(i) + "\r",
                                                 false, std::nullopt, {})};
        shortcuts.append(shortcut.toJson());
    }
    const auto write = [](const QString &path, const QJsonArray &array) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(array).toJson()) > 0;
    };
    return write(TerminalQuickPathStore::fileURL(), paths) && write(TerminalShortcutStore::filePath(), shortcuts);
}

QScrollArea *scrollAreaAround(QWidget *widget)
{
    for (QWidget *outer = widget->parentWidget(); outer; outer = outer->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(outer))
            return area;
    return nullptr;
}

int run(int hosts)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setString("app.updateFeedBaseURL", "");
    TidewellApp app(defaults, QString());
    app.showMainWindow();
    app.mainWindow()->resize(1280, 900);
    ContentView &content = *app.contentView();
    TerminalSession *tab = content.workspace().selectedSession();
    if (!wait([&] { return AppBenchmark::atPrompt(tab); }, "the first shell"))
        return 1;
    HoldMeter hold;
    meter = &hold;
    PaintWatch window([&](QObject *watched) {
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && app.mainWindow()->isAncestorOf(widget);
    });

    SSHProfilesSection *ssh = content.sidebar()->sshSection();
    if (!step("SSH section opened", window, [&] { QTest::mouseClick(ssh->header(), Qt::LeftButton); },
              [&] { return ssh->isExpanded() && !ssh->isAnimating(); }))
        return 1;
    SSHProfileListView *list = ssh->listView();
    const auto imported = [&] { return !ssh->actions().isImporting() && ssh->listModel().rowCount() > 0; };
    const QByteArray importStep = "import of " + QByteArray::number(hosts) + " hosts (read, merged, written, listed)";
    if (!step(importStep.constData(), window, [&] { ssh->actions().importDefaultConfig(); }, imported))
        return 1;
    std::printf("    %s; %lld profiles stored\n", qPrintable(ssh->statusText().section(QLatin1Char('\n'), 0, 0)),
                qlonglong(content.sshStore().profiles().size()));
    // The same hosts again: every stored profile is updated, and the list replaced is freed.
    if (!step("import of the same hosts again (all updated)", window, [&] { ssh->actions().importDefaultConfig(); },
              imported))
        return 1;
    std::printf("    %s\n", qPrintable(ssh->statusText().section(QLatin1Char('\n'), 0, 0)));
    QScrollArea *sidebarScroll = scrollAreaAround(list);
    sidebarScroll->ensureWidgetVisible(ssh->searchField());
    QTest::qWait(200);

    std::vector<double> keys, keyHolds;
    QTest::mouseClick(ssh->searchField(), Qt::LeftButton);
    QString typed;
    for (const char key : QByteArrayLiteral("h4242")) {
        if (!key)
            break;
        typed += QLatin1Char(key);
        if (!step(qPrintable(QStringLiteral("filter typed: \"%1\"").arg(typed)), window,
                  [&] { QTest::keyClick(ssh->searchField(), key); },
                  [&] { return ssh->listModel().searchText() == typed; }))
            return 1;
        keyHolds.push_back(worst.back());
    }
    if (!step("filter cleared with the clear button", window,
              [&] { QTest::mouseClick(ssh->clearSearchButton(), Qt::LeftButton); },
              [&] { return ssh->listModel().rowCount() == hosts; }))
        return 1;

    // The sidebar scrolls through the list: steps of a wheel turn, then jumps.
    QScrollBar *bar = sidebarScroll->verticalScrollBar();
    if (!wait([&] { return bar->maximum() >= list->height() - sidebarScroll->viewport()->height(); }, "the sidebar's new height"))
        return 1;
    std::printf("    sidebar: %d px to scroll, the list %d px tall\n", bar->maximum(), list->height());
    std::vector<double> scrolls, scrollHolds;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!step("scroll step", window, [&] { bar->setValue(bar->value() + 120); }, [] { return true; }))
            return 1;
        scrolls.push_back(clock.nsecsElapsed() / 1e6);
        scrollHolds.push_back(worst.back());
        worst.pop_back();
    }
    series("scrolling, 30 steps of 120 px", scrolls, scrollHolds);
    for (const int percent : {25, 50, 75, 100, 0}) {
        if (!step(qPrintable(QStringLiteral("scroll jump to %1 %").arg(percent)), window,
                  [&] { bar->setValue(int(qint64(bar->maximum()) * percent / 100)); }, [] { return true; }))
            return 1;
    }

    // A profile opened from its row, then made a favourite: each writes the whole list. A
    // local tab first, for what a new tab costs by itself.
    if (!step("local tab opened (for comparison)", window, [&] { content.workspace().newTab(); },
              [&] { return AppBenchmark::atPrompt(content.workspace().selectedSession()); }))
        return 1;
    sidebarScroll->ensureWidgetVisible(ssh->searchField());
    QTest::qWait(200);
    const qsizetype tabs = content.workspace().tabs().size();
    const QRect first = list->rowRect(0);
    if (!step("profile opened from its row (tab made, list written)", window,
              [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center()); },
              [&] { return content.workspace().tabs().size() == tabs + 1; }))
        return 1;
    const SSHConnectionProfile some = content.sshStore().profiles().at(hosts / 2);
    if (!step("profile made a favourite (list written)", window, [&] { content.sshStore().toggleFavorite(some); },
              [&] { return ssh->listModel().rows().first().groupID == QLatin1String(SSHProfileListGroup::favoritesID); }))
        return 1;

    // The same profile made a favourite and back twenty times, each change written: what the
    // process holds afterwards beside what it held before.
    const auto listWritten = [] {
        SSHConnectionStore::saveQueue().waitUntilIdle();
        QCoreApplication::processEvents();
        SSHConnectionStore::saveQueue().waitUntilIdle();
        UserDefaults::waitUntilWritten();
    };
    listWritten();
    const qint64 residentBefore = residentKilobytes();
    for (int change = 0; change < 20; ++change) {
        content.sshStore().toggleFavorite(content.sshStore().profiles().at(hosts / 2));
        listWritten();
    }
    const qint64 residentAfter = residentKilobytes();
    std::printf("%-58s %6.1f MB -> %6.1f MB (%+.1f MB per change)\n", "resident memory over 20 favourite changes",
                residentBefore / 1024.0, residentAfter / 1024.0, (residentAfter - residentBefore) / 1024.0 / 20);

    // One profile edited in its sheet and saved, and one added: each puts it in its sorted place
    // and writes the whole list.
    SSHConnectionProfile edited = content.sshStore().profiles().at(hosts / 3);
    ssh->startEditing(edited);
    if (!wait([&] { return ssh->editorSheet() && ssh->editorSheet()->isVisible(); }, "the editor sheet"))
        return 1;
    ssh->editorSheet()->hostField()->setText(QStringLiteral("edited.example.test"));
    const auto stored = [&](const QString &host) {
        return [&content, host] {
            const QList<SSHConnectionProfile> &profiles = content.sshStore().profiles();
            return std::any_of(profiles.cbegin(), profiles.cend(),
                               [&host](const SSHConnectionProfile &profile) { return profile.host == host; });
        };
    };
    if (!step("profile edited in its sheet and saved (list written)", window,
              [&] { QTest::mouseClick(ssh->editorSheet()->saveButton(), Qt::LeftButton); },
              [&] { return !ssh->editorSheet() && stored(QStringLiteral("edited.example.test"))(); }))
        return 1;
    QTest::mouseClick(ssh->addButton(), Qt::LeftButton);
    if (!wait([&] { return ssh->editorSheet() && ssh->editorSheet()->isVisible(); }, "the editor sheet"))
        return 1;
    ssh->editorSheet()->hostField()->setText(QStringLiteral("added.example.test"));
    if (!step("profile added in its sheet (list written)", window,
              [&] { QTest::mouseClick(ssh->editorSheet()->saveButton(), Qt::LeftButton); },
              [&] { return !ssh->editorSheet() && stored(QStringLiteral("added.example.test"))(); }))
        return 1;

    // An ordinary setting changed in the settings window: the defaults file holds the
    // profiles too.
    SettingsWindowOpener::open(app.preferences());
    SettingsWindow *settings = SettingsWindowOpener::window();
    settings->view()->navigation().setSelectedTab(SettingsTab::behavior);
    auto *confirm = settings->view()->currentPage()->findChild<QCheckBox *>(
        TerminalPreferences::key(TerminalPreferences::Property::confirmDangerousCommands));
    if (!confirm || !wait([&] { return confirm->isVisible(); }, "the settings window"))
        return 1;
    PaintWatch settingsWindow([&](QObject *watched) {
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && (widget == settings || settings->isAncestorOf(widget));
    });
    const bool confirming = app.preferences().confirmDangerousCommands();
    if (!step("setting changed in the settings window (file written)", settingsWindow,
              [&] { QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(8, confirm->height() / 2)); },
              [&] { return app.preferences().confirmDangerousCommands() != confirming; }))
        return 1;
    settings->close();

    // The command palette lists the profiles too.
    return paletteSearched(content, window, "h4242") ? 0 : 1;
}

// The application started over the profiles the import stored.
int restart(int hosts)
{
    // The settings file is read before the window exists, as the application starts.
    UserDefaults::waitUntilWritten();
    QElapsedTimer reading;
    reading.start();
    UserDefaults defaults(AppPaths::defaultsFile());
    std::printf("%-58s %9.1f ms\n", qPrintable(QStringLiteral("settings file read (%1 MB)").arg(
                                          QFileInfo(defaults.filePath()).size() / 1e6, 0, 'f', 1)),
                reading.nsecsElapsed() / 1e6);
    TidewellApp app(defaults, QString());
    HoldMeter hold;
    meter = &hold;
    QElapsedTimer clock;
    clock.start();
    app.showMainWindow();
    ContentView &content = *app.contentView();
    TerminalSession *tab = content.workspace().selectedSession();
    if (!wait([&] { return AppBenchmark::atPrompt(tab); }, "the first shell"))
        return 1;
    std::printf("%-58s %9.1f ms   longest hold %7.1f ms (%6.1f ms working)\n",
                qPrintable(QStringLiteral("app started over %1 stored profiles").arg(hosts)), clock.nsecsElapsed() / 1e6,
                hold.longest(), hold.longestWorking());
    // The profiles may be read after the window shows: until they are listed, the holds count.
    const SSHProfileListModel &listed = content.sidebar()->sshSection()->listModel();
    if (!wait([&] { return !content.sshStore().isLoading() && !listed.storeIsEmpty(); }, "the stored profiles listed"))
        return 1;
    std::printf("%-58s %9.1f ms   longest hold %7.1f ms (%6.1f ms working)\n",
                qPrintable(QStringLiteral("    and its %1 rows listed").arg(listed.rowCount())), clock.nsecsElapsed() / 1e6,
                hold.longest(), hold.longestWorking());
    worst.push_back(hold.longest());
    return 0;
}

int otherLists(int entries)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(QString::fromLatin1(SSHConnectionStore::storageKey));
    LearnedCommandStore::write(pinnedCommands(entries), LearnedCommandStore::folderURL());
    if (!writeOverfullStores(entries)) {
        std::printf("cannot write the quick-path and shortcut files\n");
        return 1;
    }
    TidewellApp app(defaults, QString());
    HoldMeter hold;
    meter = &hold;
    QElapsedTimer clock;
    clock.start();
    app.showMainWindow();
    app.mainWindow()->resize(1280, 900);
    // The window's own building is counted above; what follows it shows apart.
    HoldMeter afterShown;
    ContentView &content = *app.contentView();
    TerminalSession *tab = content.workspace().selectedSession();
    if (!wait([&] { return AppBenchmark::atPrompt(tab); }, "the first shell"))
        return 1;
    const double started = clock.nsecsElapsed() / 1e6;
    std::printf("%-58s %9.1f ms   longest hold %7.1f ms (%6.1f ms working)\n",
                qPrintable(QStringLiteral("app started over %1 learned commands, paths, shortcuts").arg(entries)), started,
                hold.longest(), hold.longestWorking());
    // The lists may be read after the window shows: until they are taken in, the holds count.
    if (!wait([&] { return !content.workspace().isLoadingLists(); }, "the lists read"))
        return 1;
    QTest::qWait(100);
    std::printf("%-58s %9.1f ms   longest hold %7.1f ms (%6.1f ms working)\n", "    and its lists read and shown",
                clock.nsecsElapsed() / 1e6, hold.longest(), hold.longestWorking());
    std::printf("%-58s %9s      longest hold %7.1f ms (%6.1f ms working)\n", "    of which after the window showed", "",
                afterShown.longest(), afterShown.longestWorking());
    worst.push_back(hold.longest());
    PaintWatch window([&](QObject *watched) {
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && app.mainWindow()->isAncestorOf(widget);
    });
    LearnedCommandSidebarSection *learned = content.sidebar()->learnedCommandSection();
    if (!step("learned commands section opened", window,
              [&] {
                  if (!learned->isExpanded())
                      QTest::mouseClick(learned->header(), Qt::LeftButton);
              },
              [&] { return learned->isExpanded() && !learned->isAnimating(); }))
        return 1;
    TerminalQuickPathSection *paths = content.sidebar()->quickPathSection();
    if (!step("quick paths section opened, its rows shown", window,
              [&] {
                  if (!paths->isExpanded())
                      QTest::mouseClick(paths->header(), Qt::LeftButton);
              },
              [&] { return paths->isExpanded() && !paths->isAnimating() && !paths->recentRows().isEmpty(); }))
        return 1;
    if (!step("quick paths: show more", window, [&] { QTest::mouseClick(paths->showMoreButton(), Qt::LeftButton); },
              [&] { return paths->showsMoreFrequentPaths(); }))
        return 1;
    TerminalShortcutSection *shortcuts = content.sidebar()->shortcutSection();
    if (!step("shortcuts section opened, its rows shown", window,
              [&] {
                  if (!shortcuts->isExpanded())
                      QTest::mouseClick(shortcuts->header(), Qt::LeftButton);
              },
              [&] { return shortcuts->isExpanded() && !shortcuts->isAnimating() && !shortcuts->rows().isEmpty(); }))
        return 1;
    std::printf("    %lld quick-path rows, %lld shortcut rows listed\n",
                qlonglong(paths->recentRows().size() + paths->frequentRows().size()), qlonglong(shortcuts->rows().size()));

    const qsizetype blocks = tab->commandBlocks().size();
    if (!step("a command run and learned", window, [&] { tab->controller()->sendInput("true\r"); },
              [&] { return tab->commandBlocks().size() > blocks && AppBenchmark::atPrompt(tab); }))
        return 1;
    if (!paletteSearched(content, window, "prod-42"))
        return 1;

    // The inspector open while the tab runs as many commands, typed in batches the terminal's
    // input queue holds whole; then searched.
    if (!step("inspector opened", window, [&] { content.toggleRightPanel(TerminalRightPanel::commandInspector); },
              [&] { return content.commandInspector() && content.commandInspector()->isVisible(); }))
        return 1;
    CommandInspectorView *inspector = content.commandInspector();
    std::vector<double> batches, batchHolds;
    constexpr int batch = 400;
    for (int first = 0; first < entries; first += batch) {
        const int last = std::min(entries, first + batch) - 1;
        QByteArray typing;
        for (int i = first; i <= last; ++i)
            typing += "true " + QByteArray::number(i) + "\r";
        const QString lastCommand = QStringLiteral("true %1").arg(last);
        QElapsedTimer clock;
        clock.start();
        if (!step("commands run with the inspector open", window, [&] { tab->controller()->sendInput(typing); },
                  [&] {
                      return !tab->commandBlocks().isEmpty() && tab->commandBlocks().last().command == lastCommand
                             && AppBenchmark::atPrompt(tab)
                             && inspector->listModel().rowCount() >= std::min<int>(entries, TerminalSession::maxCommandBlocks);
                  }))
            return 1;
        batches.push_back(clock.nsecsElapsed() / 1e6);
        batchHolds.push_back(worst.back());
        worst.pop_back();
    }
    series(qPrintable(QStringLiteral("%1 commands run, inspector open (%2 a batch)").arg(entries).arg(batch)), batches,
           batchHolds);
    std::printf("    the inspector lists %d cards\n", inspector->listModel().rowCount());
    QTest::mouseClick(inspector->searchField(), Qt::LeftButton);
    QString typed;
    for (const char key : QByteArrayLiteral("true 99")) {
        if (!key)
            break;
        typed += QLatin1Char(key);
        if (!step(qPrintable(QStringLiteral("inspector search typed: \"%1\"").arg(typed)), window,
                  [&] { QTest::keyClick(inspector->searchField(), key); },
                  [&] { return inspector->model().query() == typed; }))
            return 1;
    }
    content.toggleRightPanel(TerminalRightPanel::commandInspector);

    // The task panel's ports: as many listening sockets, in a process of their own.
    QProcess listeners;
    listeners.start(QStringLiteral("python3"), {QString::fromUtf8(TIDEWELL_BENCH_LISTENERS), QString::number(entries)});
    if (!listeners.waitForReadyRead(60000) || !listeners.readAllStandardOutput().startsWith("ready")) {
        std::printf("the listeners did not start\n");
        return 1;
    }
    if (!step(qPrintable(QStringLiteral("task panel opened over %1 listening ports, all listed").arg(entries)), window,
              [&] { content.toggleRightPanel(TerminalRightPanel::tasks); },
              [&] { return content.taskPanel() && content.taskPanel()->filteredPorts().size() >= entries; }))
        return 1;
    content.toggleRightPanel(TerminalRightPanel::tasks);
    listeners.closeWriteChannel();
    listeners.waitForFinished(5000);
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    AppBenchmark::useThrowawayHome(home);
    QApplication application(argc, argv);
    const int hosts = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50000;
    const int entries = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 10000;

    QDir().mkpath(home.filePath(QStringLiteral(".ssh")));
    QFile config(home.filePath(QStringLiteral(".ssh/config")));
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(hosts)) < 0) {
        std::printf("cannot write the configuration\n");
        return 1;
    }
    config.close();
    if (const int failed = run(hosts))
        return failed;
    if (const int failed = restart(hosts))
        return failed;
    std::printf("\n");
    if (const int failed = otherLists(entries))
        return failed;
    std::printf("\nlongest hold of the window over all steps: %.1f ms\n", *std::max_element(worst.begin(), worst.end()));
    return 0;
}
