/*
 * Sets up the view with a recording delegate and a fixed font, then starts the shell, at once or
 * when a test calls start() itself, for instance after resizing. Tests check started, send keys
 * and poll the visible text, because the shell answers asynchronously.
 */
#pragma once
// A shown process-backed view running a real bash (no startup files, prompt "ready$ "), for
// the suites that drive a shell through the view.
#include "ViewTestSupport.h"

#include "view/LocalProcessTerminalView.h"

#include <QProcessEnvironment>

struct ShellFixture {
    explicit ShellFixture(bool startNow = true)
    {
        view.setDelegate(&delegate);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        view.setTerminalFont(font);
        view.show();
        QApplication::processEvents();
        if (startNow)
            start();
    }
    void start()
    {
        // The inserted values replace inherited ones, and without startup files nothing resets the
        // prompt tests wait for.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        environment.insert(QStringLiteral("PS1"), QStringLiteral("ready$ "));
        started = view.startProcess(QStringLiteral("/bin/bash"), {QStringLiteral("--norc"), QStringLiteral("--noprofile")},
                                    environment.toStringList(), QStringLiteral("bash"));
    }
    ~ShellFixture()
    {
        // The delegate is declared after the view and so destroyed before it; the view must let go
        // of it first.
        view.setDelegate(nullptr);
        if (view.isProcessRunning())
            view.terminate();
    }
    bool shows(const QString &text, int timeoutMs = 20000)
    {
        return waitUntil([&] { return view.visibleText().contains(text); }, timeoutMs);
    }
    void type(const QString &text)
    {
        // One key click per character, so the text must be Latin-1: toLatin1() gives 0 for
        // anything else.
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
        QTest::keyClick(&view, Qt::Key_Return);
    }

    terminal::LocalProcessTerminalView view;
    RecordingDelegate delegate;
    bool started = false;
};
