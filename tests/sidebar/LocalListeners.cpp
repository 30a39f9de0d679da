/*
 * Starts servers as child processes and keeps them until the object is destroyed. Both public
 * starters go through start(), which makes a working folder, has TestPorts launch the program on a
 * port and returns the process ID, port and folder. A failed start gives a Listener with pid 0 and
 * port 0, so callers must check it.
 */
#include "LocalListeners.h"

#include "TestPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

LocalListeners::LocalListeners() = default;

LocalListeners::~LocalListeners()
{
    // Members are destroyed after this loop, so the servers end before m_folder deletes the
    // folders they run in.
    for (QProcess *process : std::as_const(m_processes)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
}

QString LocalListeners::python()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

LocalListeners::Listener LocalListeners::start(const QString &name, const QString &program, const QStringList &arguments)
{
    Listener listener;
    listener.directory = m_folder.filePath(name);
    QDir().mkpath(listener.directory);
    auto *process = new QProcess;
    // Listed before the launch, so the destructor also frees a process whose start failed.
    m_processes.append(process);
    process->setWorkingDirectory(listener.directory);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    listener.port = TestPorts::startListening(*process, program, arguments);
    if (listener.port == 0)
        return Listener();
    listener.pid = process->processId();
    return listener;
}

LocalListeners::Listener LocalListeners::startHttpServer()
{
    // The count is taken before start() appends: a first web server gets "web site 0", an nc after
    // it "nc-1".
    return start(QStringLiteral("web site %1").arg(m_processes.size()), python(),
                 {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("{port}")});
}

LocalListeners::Listener LocalListeners::startNetcat()
{
    return start(QStringLiteral("nc-%1").arg(m_processes.size()), QStringLiteral("nc"),
                 {QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("{port}")});
}
