// termview: one process-backed terminal view in a window, for trying the view by hand and
// for driving it from a script under Xvfb (screenshots, typing, mouse, search, clipboard).
//
//   termview [--skin NAME] [--font FAMILY] [--font-size PT] [--geometry WxH]
//            [--script FILE] [--exit-on-end] [-- PROGRAM ARGS...]
//
// Without a program it runs bash. Script lines (blank lines and # comments are skipped):
//   wait MS | waitfor TEXT | type TEXT | key KEYSEQUENCE | shot FILE | resize W H
//   drag COL ROW COL ROW | click COL ROW [middle|right] [shift|ctrl] | dblclick COL ROW
//   tripleclick COL ROW | wheel COL ROW NOTCHES | find TEXT | findnext TEXT
//   copy | paste TEXT | print | selection | quit
// "type" types its text as it stands; "key Return" ends a line.
#include "preferences/TerminalFontResolver.h"
#include "preferences/TerminalVisualSkin.h"
#include "view/LocalProcessTerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeySequence>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace terminal;

namespace {

// Prints and applies what the view reports. It is declared in main after the window, so it is
// destroyed before the window and the view inside; main therefore takes it off the view before
// returning.
class Delegate : public TerminalViewDelegate {
public:
    explicit Delegate(QMainWindow *window, bool exitOnEnd) : m_window(window), m_exitOnEnd(exitOnEnd) {}
    void titleChanged(TerminalView *, const QString &title) override { m_window->setWindowTitle(title); }
    // A status without a value means the exit code is not known; it prints as "unknown" and, with
    // m_exitOnEnd, ends the tool with 1. A known code is passed on as the tool's own.
    void processTerminated(TerminalView *, std::optional<int> status) override
    {
        std::printf("process ended: %s\n", status ? qPrintable(QString::number(*status)) : "unknown");
        std::fflush(stdout);
        if (m_exitOnEnd)
            QApplication::exit(status.value_or(1));
    }

private:
    QMainWindow *m_window;
    bool m_exitOnEnd;
};

// Takes zero-based cells and gives viewport pixels. Aiming at the middle keeps the point away from
// the neighbouring cells: with cells of 8 by 16 pixels, column 3, row 2 gives (3*8+4, 2*16+8) =
// (28, 40).
QPoint cellCentre(TerminalView &view, int column, int row)
{
    const QSize cell = view.cellSize();
    return {column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2};
}

void waitMs(int ms)
{
    // A nested event loop rather than a sleep, so that painting, timers and other events of the
    // view go on while the script waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void typeText(TerminalView &view, const QString &text)
{
    for (const QChar c : text) {
        // Printable ASCII goes as a real key click. Other characters have no key to look up here,
        // so the event carries just their text with Key_unknown.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClick(&view, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs one script line; false ends the script.
bool runLine(TerminalView &view, QMainWindow &window, const QString &line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    // The rest keeps its inner spaces for commands that take text, while args drops empty parts: a
    // "type" line types two spaces in a row as they stand, and a "drag" line with doubled spaces
    // still has four numbers.
    const QString rest = line.section(QLatin1Char(' '), 1);
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto number = [&](int i) { return i < args.size() ? args[i].toInt() : 0; };
    QWidget *viewport = view.viewport();
    if (command == u"wait") {
        waitMs(number(0));
    } else if (command == u"waitfor") {
        QElapsedTimer timer;
        timer.start();
        // Each short wait runs the event loop, which lets new output reach the screen. After 15
        // seconds the loop gives up, and the text is looked for once more because it may have come
        // during the last wait; a timeout is reported but the script goes on.
        while (!view.visibleText().contains(rest) && timer.elapsed() < 15000)
            waitMs(20);
        if (!view.visibleText().contains(rest))
            std::printf("waitfor timed out: %s\n", qPrintable(rest));
    } else if (command == u"type") {
        typeText(view, rest);
    } else if (command == u"key") {
        const QKeySequence sequence = QKeySequence::fromString(rest);
        if (!sequence.isEmpty()) {
            // A sequence can hold several combinations; the first is sent and the others are
            // dropped.
            const QKeyCombination combination = sequence[0];
            QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
        }
    } else if (command == u"shot") {
        // Gives output and repaints that are still pending a moment to land; the image format
        // follows from the file name's suffix.
        waitMs(50);
        window.grab().save(rest);
    } else if (command == u"resize") {
        window.resize(number(0), number(1));
    } else if (command == u"drag") {
        const QPoint from = cellCentre(view, number(0), number(1)), to = cellCentre(view, number(2), number(3));
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    } else if (command == u"click" || command == u"dblclick" || command == u"tripleclick") {
        const QPoint at = cellCentre(view, number(0), number(1));
        Qt::MouseButton button = Qt::LeftButton;
        Qt::KeyboardModifiers mods;
        // Words after the two coordinates may come in any order: modifiers add up, the last button
        // named wins, and unknown words are ignored.
        for (const QString &word : args.mid(2)) {
            if (word == u"middle")
                button = Qt::MiddleButton;
            else if (word == u"right")
                button = Qt::RightButton;
            else if (word == u"shift")
                mods |= Qt::ShiftModifier;
            else if (word == u"ctrl")
                mods |= Qt::ControlModifier;
        }
        const int clicks = command == u"click" ? 1 : command == u"dblclick" ? 2 : 3;
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(viewport, button, mods, at);
    } else if (command == u"wheel") {
        const QPoint at = cellCentre(view, number(0), number(1));
        // One notch is 120 units of angle delta, so 3 notches give 360; a negative count turns the
        // wheel the other way.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * number(2)), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    } else if (command == u"find") {
        std::printf("find %s: %s\n", qPrintable(rest), view.findPrevious(rest) ? "found" : "not found");
    } else if (command == u"findnext") {
        std::printf("findnext %s: %s\n", qPrintable(rest), view.findNext(rest) ? "found" : "not found");
    } else if (command == u"copy") {
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        std::printf("clipboard: %s\n", qPrintable(QApplication::clipboard()->text()));
    } else if (command == u"paste") {
        // A script line cannot contain a line feed, so the two characters \n in the text stand for
        // one.
        QApplication::clipboard()->setText(QString(rest).replace(QLatin1String("\\n"), QLatin1String("\n")));
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (command == u"print") {
        std::printf("--- screen ---\n%s\n--------------\n", qPrintable(view.visibleText()));
    } else if (command == u"selection") {
        std::printf("selection: %s\n", qPrintable(view.selectedText()));
    } else if (command == u"quit") {
        return false;
    } else {
        std::printf("unknown script command: %s\n", qPrintable(command));
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString skinName = QStringLiteral("midnight"), family, scriptPath;
    double fontSize = 11;
    QSize geometry(900, 560);
    bool exitOnEnd = false;
    QStringList program;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"--") {
            // The separator has been taken off already, so what is left is the program and its
            // arguments, even where they look like options of this tool.
            program = args;
            break;
        }
        // A flag without a value has to be handled before the check below, which would refuse it
        // as the last argument.
        if (arg == u"--exit-on-end") {
            exitOnEnd = true;
            continue;
        }
        if (args.isEmpty()) {
            std::fprintf(stderr, "termview: %s needs a value\n", qPrintable(arg));
            return 2;
        }
        const QString value = args.takeFirst();
        if (arg == u"--skin")
            skinName = value;
        else if (arg == u"--font")
            family = value;
        else if (arg == u"--font-size")
            fontSize = value.toDouble();
        else if (arg == u"--geometry")
            geometry = QSize(value.section(QLatin1Char('x'), 0, 0).toInt(), value.section(QLatin1Char('x'), 1, 1).toInt());
        else if (arg == u"--script")
            scriptPath = value;
        else {
            std::fprintf(stderr, "termview: unknown option %s\n", qPrintable(arg));
            return 2;
        }
    }
    if (program.isEmpty())
        program = {QStringLiteral("/bin/bash")};

    QMainWindow window;
    auto *view = new LocalProcessTerminalView(&window);
    Delegate delegate(&window, exitOnEnd);
    view->setDelegate(&delegate);
    window.setCentralWidget(view);
    // An unknown skin name falls back to midnight without a message.
    const TerminalVisualSkin skin = fromRawValue<TerminalVisualSkin>(skinName).value_or(TerminalVisualSkin::midnight);
    view->setTerminalPalette(TerminalSkin::terminalPalette(skin, 1.0, 0.45));
    view->setTerminalFont(TerminalFontResolver::font(family, {}, fontSize));
    window.resize(geometry);
    window.show();
    view->setFocus();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the values inherited from the terminal this tool was started in, so that programs
    // see the same terminal type wherever it runs.
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    QString executable = program.first();
    if (!executable.contains(QLatin1Char('/')))
        executable = QStandardPaths::findExecutable(executable);
    if (!view->startProcess(executable, program.mid(1), environment.toStringList())) {
        std::fprintf(stderr, "termview: %s\n", qPrintable(view->processError()));
        return 1;
    }

    if (!scriptPath.isEmpty()) {
        // Queued so that the script starts inside app.exec(): QApplication::exit has no effect
        // before the event loop runs. The captured locals stay valid because main waits in that
        // loop.
        QTimer::singleShot(0, [&] {
            QFile file(scriptPath);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "termview: cannot read %s\n", qPrintable(scriptPath));
                QApplication::exit(2);
                return;
            }
            QTextStream in(&file);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                if (!runLine(*view, window, line))
                    break;
            }
            // Detached first, so that a process ending during the shutdown cannot replace the exit
            // status 0 with its own.
            view->setDelegate(nullptr);
            QApplication::exit(0);
        });
    }
    const int status = app.exec();
    view->setDelegate(nullptr);
    return status;
}
