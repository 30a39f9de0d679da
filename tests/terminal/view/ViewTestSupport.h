/*
 * Puts a terminal view on screen for a test and keeps what the view reports back. ViewFixture
 * wires a RecordingDelegate to the view, sets the font and sizes the window to a grid; the test
 * then feeds bytes in and reads the delegate's records, calling waitUntil for results that need
 * the event loop. Nothing clears the records, so they also hold whatever the view reported during
 * setup.
 */
#pragma once

#include "view/TerminalView.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>

// A delegate that records what the view hands it.
class RecordingDelegate : public terminal::TerminalViewDelegate {
public:
    void send(terminal::TerminalView *, const QByteArray &bytes) override { sent.append(bytes); }
    void sizeChanged(terminal::TerminalView *, int columns, int rows) override { sizes.append({columns, rows}); }
    void titleChanged(terminal::TerminalView *, const QString &title) override { titles.append(title); }
    void bell(terminal::TerminalView *) override { ++bells; }
    void openLink(terminal::TerminalView *, const QUrl &url) override { links.append(url); }
    void clipboardWrite(terminal::TerminalView *, const QString &text) override { clipboard.append(text); }
    void processTerminated(terminal::TerminalView *, std::optional<int> status) override
    {
        ended = true;
        endStatus = status;
    }

    QByteArray allSent() const { return sent.join(); }

    QList<QByteArray> sent;
    QList<QPair<int, int>> sizes;
    QStringList titles;
    int bells = 0;
    QList<QUrl> links;
    QStringList clipboard;
    bool ended = false;
    std::optional<int> endStatus;
};

// Spins the event loop until `condition` holds or a generous timeout passes.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tested before the clock, so it runs at least once, and a result that
        // arrives during the last spin still counts.
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Gives up the processor briefly, since processEvents returns at once when nothing is
        // pending.
        QTest::qWait(5);
    }
    return true;
}

// The centre of a cell in viewport coordinates.
inline QPoint cellCentre(const terminal::TerminalView &view, int column, int row)
{
    const QSize cell = view.cellSize();
    // With cells of 8 by 16 pixels, column 2 and row 1 give (2 * 8 + 4, 1 * 16 + 8) = (20, 24).
    return {column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2};
}

// A shown view with a fixed grid and a recording delegate.
struct ViewFixture {
    explicit ViewFixture(int columns = 40, int rows = 10)
    {
        view.setDelegate(&delegate);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        view.setTerminalFont(font);
        view.show();
        view.activateWindow();
        view.setFocus();
        resizeGrid(columns, rows);
    }
    // Members die in reverse order, the delegate before the view, so the view must let go of it
    // first.
    ~ViewFixture() { view.setDelegate(nullptr); }

    void resizeGrid(int columns, int rows)
    {
        const QSize cell = view.cellSize();
        QApplication::processEvents();
        // What the widget needs around its viewport is measured after pending events have run.
        // With 8 pixel cells and 20 pixels of surround, 40 columns need a width of 340.
        const QSize frame = view.size() - view.viewport()->size();
        view.resize(columns * cell.width() + frame.width(), rows * cell.height() + frame.height());
        QApplication::processEvents();
    }
    void feed(const char *text) { view.feed(QByteArray(text)); }
    void feed(const std::string &bytes) { view.feed(QByteArray::fromStdString(bytes)); }

    terminal::TerminalView view;
    RecordingDelegate delegate;
};
