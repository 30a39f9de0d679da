#pragma once

// The real application for end-to-end tests: a private X server and the app started on it
// with bash as its shell, inside the test's own home and session bus.
#include "TestEnvironment.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>

// A private X server for the test; it picks a free display itself.
class XvfbDisplay
{
public:
    XvfbDisplay()
    {
        m_process.setProgram(QStringLiteral("/bin/sh"));
        m_process.setArguments({"-c", "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>&1 1>/dev/null 2>/dev/null"});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray number;
        const bool answered = QTest::qWaitFor([&] {
            number += m_process.readAllStandardOutput();
            return number.contains('\n') || m_process.state() != QProcess::Running;
        }, 60000);
        if (answered && number.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~XvfbDisplay()
    {
        if (m_process.state() == QProcess::Running) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

    // Runs an X client (xdotool, xprop) on the display; what it printed.
    QString run(const QString &program, const QStringList &arguments) const
    {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        client.setProcessEnvironment(environment);
        client.start(program, arguments);
        client.waitForFinished(30000);
        return QString::fromUtf8(client.readAllStandardOutput());
    }
    // The app's windows the X server shows.
    QStringList shownWindows(const QProcess &app) const
    {
        return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(app.processId())})
            .split('\n', Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QString m_display;
};

// Starts the built app on the display (its update checks kept off the network).
inline void startApp(QProcess &app, const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("SHELL", "/bin/bash");
    environment.insert("XCTestConfigurationFilePath", "");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(TestEnvironment::binaryPath("tidewell"), {});
}

inline void stopApp(QProcess &app)
{
    if (app.state() != QProcess::Running)
        return;
    ::kill(pid_t(app.processId()), SIGTERM);
    if (!app.waitForFinished(20000))
        app.kill();
}
