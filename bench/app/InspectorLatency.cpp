// The command inspector over a tab with 200 real command blocks: how long from the request to
// open it until its list has painted, how long each key typed into its search takes until the
// panel has painted the new list, and what one scroll step costs. The blocks come from a real
// bash running 200 commands (listings, counts, a printed token, failures), so the output
// tails, summaries and the 240 000-character history are what a busy tab holds. Run it on a
// display (Xvfb :58 -screen 0 1600x1000x24) or with QT_QPA_PLATFORM=offscreen:
//
//   bench_app_inspector_latency [BLOCKS]      (default 200)
//
// With TIDEWELL_BENCH_TRACE set it prints every scroll step (time and rows drawn).
//
// It runs in a throw-away home with a plain bash prompt; update checks are off.
#include "AppBenchmark.h"

#include "app/CommandBlockListModel.h"
#include "app/views/CommandBlockCardDelegate.h"
#include "app/views/CommandBlockListView.h"
#include "app/views/CommandInspectorView.h"
#include "app/views/ContentView.h"
#include "app/views/TidewellApp.h"
#include "platform/UserDefaults.h"
#include "session/TerminalWorkspace.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Counts the paints of one widget (whichever `target` names at the time, so a widget made
// after the watch started counts from its first paint) and notes on `clock` when the last
// one ended.
class PaintWatch : public QObject
{
public:
    PaintWatch(const QElapsedTimer &clock, std::function<QWidget *()> target)
        : m_clock(clock)
        , m_target(std::move(target))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    double lastPaintEnd = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_target()) {
            // The widget paints here, inside the filter, so the end of its painting is known.
            qApp->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            qApp->installEventFilter(this);
            ++paints;
            lastPaintEnd = double(m_clock.nsecsElapsed()) / 1e6;
            return true;
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    std::function<QWidget *()> m_target;
};

// Counts the rows the list draws, passing everything on to its own delegate.
class CountingDelegate : public QAbstractItemDelegate
{
public:
    explicit CountingDelegate(QAbstractItemDelegate *inner)
        : m_inner(inner)
    {
    }
    int rowsDrawn = 0;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++const_cast<CountingDelegate *>(this)->rowsDrawn;
        m_inner->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_inner->sizeHint(option, index);
    }

private:
    QAbstractItemDelegate *m_inner;
};

using AppBenchmark::atPrompt;

// Milliseconds (fractional) on the watch's clock until the widget has painted once more. A
// paint that never comes ends the run with a message: a step that waited in vain would only
// add a wrong sample, and many of them would keep the run going for the better part of an hour.
double untilPainted(PaintWatch &watch, const char *step)
{
    const int before = watch.paints;
    if (!QTest::qWaitFor([&] { return watch.paints > before; }, 20000)) {
        std::printf("no paint within 20 s after: %s\n", step);
        std::fflush(stdout);
        std::exit(1);
    }
    return watch.lastPaintEnd;
}

void report(const char *what, std::vector<double> values, const char *unit = "ms")
{
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.1f %s, max %.1f %s (%zu samples)\n", what, values[values.size() / 2], unit,
                values.back(), unit, values.size());
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    AppBenchmark::useThrowawayHome(home);

    QApplication application(argc, argv);
    const int blocks = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setString("app.updateFeedBaseURL", "");
    TidewellApp app(defaults, QString());
    app.showMainWindow();
    app.mainWindow()->resize(1280, 800);
    ContentView &content = *app.contentView();
    TerminalSession *tab = content.workspace().selectedSession();
    if (!QTest::qWaitFor([&] { return atPrompt(tab); }, 20000))
        return 1;

    const QStringList commands{
        QStringLiteral("seq 1 300"),
        QStringLiteral("ls -la /usr/bin | head -60"),
        QStringLiteral("echo GITHUB_TOKEN=ghp_0123456789abcdefghijklmnopqrstuvwxyzAB"),
        QStringLiteral("ls /nonexistent-%1"),
        QStringLiteral("printf 'build step %1 done\\n'"),
        QStringLiteral("seq -f '%0200g' 1 200"),
    };
    QElapsedTimer filling;
    filling.start();
    for (int i = 0; i < blocks; ++i) {
        const QString command = commands.at(i % commands.size()).contains(QLatin1String("%1"))
                                    ? commands.at(i % commands.size()).arg(i)
                                    : commands.at(i % commands.size());
        const qsizetype before = tab->commandBlocks().size();
        tab->controller()->sendInput(command.toUtf8() + '\r');
        if (!QTest::qWaitFor([&] { return tab->commandBlocks().size() > before && tab->commandBlocks().last().endedAt && atPrompt(tab); }, 20000)) {
            std::printf("block %d did not finish\n", i);
            return 1;
        }
    }
    QTest::qWait(500);
    std::printf("%lld blocks from bash in %lld ms; history %lld characters\n", qlonglong(tab->commandBlocks().size()),
                filling.elapsed(), qlonglong(tab->historySearchSnapshot().size()));

    std::vector<double> opens, keys, scrolls, rowsPerStep;
    const auto listViewport = [&content]() -> QWidget * {
        CommandInspectorView *inspector = content.commandInspector();
        return inspector ? inspector->list()->viewport() : nullptr;
    };
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        PaintWatch watch(clock, listViewport);
        clock.start();
        content.toggleRightPanel(TerminalRightPanel::commandInspector);
        CommandInspectorView *inspector = content.commandInspector();
        opens.push_back(untilPainted(watch, "opening the inspector"));

        // Each key until the list shows its result.
        for (const char key : QByteArrayLiteral("build 1")) {
            if (!key)
                break;
            clock.restart();
            QTest::keyClick(inspector->searchField(), key);
            keys.push_back(untilPainted(watch, "a key typed into the search"));
        }
        inspector->searchField()->clear();
        QTest::qWait(300);
        // Scrolling: how long a step takes and how many rows it draws. A step at the end of
        // the list moves nothing and paints nothing: the steps stop there (a short list).
        CountingDelegate counting(inspector->list()->itemDelegate());
        inspector->list()->setItemDelegate(&counting);
        QScrollBar *bar = inspector->list()->verticalScrollBar();
        for (int step = 0; step < 20 && bar->value() < bar->maximum(); ++step) {
            counting.rowsDrawn = 0;
            clock.restart();
            bar->setValue(bar->value() + 120);
            scrolls.push_back(untilPainted(watch, "a scroll step"));
            rowsPerStep.push_back(counting.rowsDrawn);
            if (qEnvironmentVariableIsSet("TIDEWELL_BENCH_TRACE"))
                std::printf("step %d: value %d, rows %d, %.1f ms\n", step, bar->value(), counting.rowsDrawn, scrolls.back());
        }
        inspector->list()->setItemDelegate(inspector->list()->cardDelegate());
        content.toggleRightPanel(TerminalRightPanel::commandInspector);
        QTest::qWait(100);
    }
    report("open until the list painted", opens);
    report("search key until painted", keys);
    if (scrolls.empty()) {
        std::printf("the list is too short to scroll\n");
        return 0;
    }
    report("scroll step of 120 px until painted", scrolls);
    report("rows drawn per scroll step", rowsPerStep, "rows");
    return 0;
}
