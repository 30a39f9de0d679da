#pragma once

#include "app/views/TidewellApp.h"
#include "session/TerminalWindowCloseState.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

// Ends the whole application a test started and readies the process for the next test: the
// application no longer counts as quitting, and its loop runs once, because a quit event
// leaves Qt's "quit now" flag set and every later modal loop in the process would return at
// once.
inline void endWholeApp(std::unique_ptr<TidewellApp> &app)
{
    app.reset();
    TerminalWindowCloseState::setApplicationTerminating(false);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}
