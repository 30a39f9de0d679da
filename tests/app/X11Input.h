#pragma once

// Pointer and keys as a person gives them, for the suites on a private X display with a window
// manager (tests/support/with-x11-session): xdotool sends them through the X server, so they
// reach whatever the window manager and the application have focused, as real input does.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>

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

// A click of `button` (1 left, 3 right) in the middle of the widget, `count` times in a row.
inline void clickAt(const QWidget *widget, int button = 1, int count = 1)
{
    pointerTo(widget->mapToGlobal(widget->rect().center()));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count), QString::number(button)});
}

inline void doubleClickAt(const QWidget *widget) { clickAt(widget, 1, 2); }

// Keys by xdotool's names ("Escape", "ctrl+shift+p").
inline void pressKey(const QString &key) { xdotool({QStringLiteral("key"), key}); }

// Text typed key by key, then Return.
inline void typeLine(const QString &line)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), line});
    pressKey(QStringLiteral("Return"));
}
