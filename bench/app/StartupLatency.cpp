// Start-up latency of the whole app, measured in this process: from the start of main() to the
// first tab's shell waiting at its prompt and to that prompt being shown (the startup cover
// gone), then the same for tabs opened as Ctrl+Shift+T opens them. Run it on a display
// (Xvfb :58 -screen 0 1600x1000x24) or with QT_QPA_PLATFORM=offscreen:
//
//   bench_app_startup_latency [TABS]      (default 5 new tabs)
//
// It runs in a throw-away home with a plain bash prompt; update checks are off.
#include "AppBenchmark.h"

#include "app/views/ContentView.h"
#include "app/views/TidewellApp.h"
#include "host/TerminalHostController.h"
#include "platform/UserDefaults.h"
#include "session/TerminalWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using AppBenchmark::atPrompt;

bool promptShown(TerminalSession *tab)
{
    if (!atPrompt(tab))
        return false;
    auto *host = dynamic_cast<TerminalHostController *>(tab->controller());
    return !host->isStartupCoverShown() && host->visibleScreenText().contains(QLatin1String("$"));
}

// Milliseconds from `clock`'s start until `condition` holds, or -1 after 20 s.
qint64 until(const QElapsedTimer &clock, const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000) ? clock.elapsed() : -1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QTemporaryDir home;
    AppBenchmark::useThrowawayHome(home);

    QApplication application(argc, argv);
    const int newTabs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const qint64 applicationMade = sinceMain.elapsed();

    UserDefaults &defaults = UserDefaults::standard();
    defaults.setString("app.updateFeedBaseURL", "");
    TidewellApp app(defaults, QString());
    app.showMainWindow();
    const qint64 windowShown = sinceMain.elapsed();
    TerminalWorkspace &workspace = app.contentView()->workspace();
    const qint64 firstPrompt = until(sinceMain, [&] { return atPrompt(workspace.selectedSession()); });
    const qint64 firstShown = until(sinceMain, [&] { return promptShown(workspace.selectedSession()); });
    std::printf("start: QApplication %lld ms, window %lld ms, shell at prompt %lld ms, prompt shown %lld ms\n",
                applicationMade, windowShown, firstPrompt, firstShown);

    std::vector<qint64> atPromptTimes, shownTimes;
    for (int i = 0; i < newTabs; ++i) {
        // The prepared tab is made a moment after the last one opened; a person's next Ctrl+Shift+T
        // comes later than that too.
        QTest::qWait(1500);
        TerminalSession *before = workspace.selectedSession();
        QElapsedTimer clock;
        clock.start();
        workspace.newTabFromShortcut();
        TerminalSession *tab = workspace.selectedSession();
        if (tab == before) {
            std::printf("new tab %d: not opened\n", i + 1);
            return 1;
        }
        atPromptTimes.push_back(until(clock, [&] { return atPrompt(tab); }));
        shownTimes.push_back(until(clock, [&] { return promptShown(tab); }));
        std::printf("new tab %d: shell at prompt %lld ms, prompt shown %lld ms\n", i + 1, atPromptTimes.back(),
                    shownTimes.back());
    }
    std::sort(atPromptTimes.begin(), atPromptTimes.end());
    std::sort(shownTimes.begin(), shownTimes.end());
    std::printf("new tab median: shell at prompt %lld ms, prompt shown %lld ms\n", atPromptTimes[atPromptTimes.size() / 2],
                shownTimes[shownTimes.size() / 2]);
    return 0;
}
