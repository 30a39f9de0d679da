#pragma once

// Pointer and keys as a person gives them, for the suites on a private X display with a window
// manager (tests/support/with-x11-session): xdotool sends them through the X server, so they
// reach whatever the window manager and the application have focused, as real input does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

inline void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

inline void pointerTo(const QPoint &global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Layout changes still on their way, applied now: one change (a section that finished sliding
// open, a scroll bar that comes with it) posts the next one up the widget tree, one step for
// each turn of the event loop, and a widget placed by a half-done layout moves away a moment
// later.
inline void settleLayouts()
{
    for (int step = 0; step < 16; ++step)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The pointer rests on the middle of the widget, as a person's does before a click: the
// application has seen it come there. A widget just shown (a page made on its first visit, a
// window the manager is still placing) is laid out and placed a moment later; a click sent
// before would land where it is not. `reveal`, when given, brings the widget back into view
// on every turn, as a person scrolls back to what the content around it pushed away.
inline bool pointerOnto(QWidget *widget, const std::function<void()> &reveal = {})
{
    return QTest::qWaitFor(
        [widget, &reveal] {
            settleLayouts();
            if (reveal)
                reveal();
            if (!widget->isVisible() || !widget->visibleRegion().contains(widget->rect().center()))
                return false;
            const QPoint target = widget->mapToGlobal(widget->rect().center());
            // A widget shown under a pointer that rests (where an earlier click left it) hears of
            // it only once the pointer moves.
            if (QCursor::pos() != target)
                pointerTo(target);
            else if (!widget->underMouse())
                pointerTo(target + QPoint(1, 0));
            return widget->underMouse();
        },
        60000);
}

// A click of `button` (1 left, 3 right) in the middle of the widget, `count` times in a row;
// `reveal` as for pointerOnto.
inline void clickAt(QWidget *widget, int button, int count, const std::function<void()> &reveal)
{
    ASSERT_TRUE(pointerOnto(widget, reveal)) << "the pointer never rested on a " << widget->metaObject()->className();
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count), QString::number(button)});
}

inline void clickAt(QWidget *widget, int button = 1, int count = 1) { clickAt(widget, button, count, {}); }

inline void doubleClickAt(QWidget *widget) { clickAt(widget, 1, 2); }

// A click in the middle of the widget as soon as the pointer is sent there, without waiting
// for the application to see it arrive.
inline void clickAtNow(const QWidget *widget, int button = 1)
{
    pointerTo(widget->mapToGlobal(widget->rect().center()));
    xdotool({QStringLiteral("click"), QString::number(button)});
}

// Keys by xdotool's names ("Escape", "ctrl+shift+p").
inline void pressKey(const QString &key) { xdotool({QStringLiteral("key"), key}); }

// Text typed key by key, then Return.
inline void typeLine(const QString &line)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), line});
    pressKey(QStringLiteral("Return"));
}
