#include "LocalListeners.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

LocalListeners::LocalListeners() = default;

LocalListeners::~LocalListeners()
{
    for (QProcess *process : std::as_const(m_processes)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
}

quint16 LocalListeners::freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool LocalListeners::isListening(quint16 port)
{
    const QString local = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QString &path : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile table(path);
        if (!table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local_address rem_address st …; 0A is LISTEN.
            if (fields.size() > 3 && fields[1].endsWith(local.toLatin1()) && fields[3] == "0A")
                return true;
        }
    }
    return false;
}

QString LocalListeners::python()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

LocalListeners::Listener LocalListeners::start(const QString &name, const QString &program, const QStringList &arguments,
                                               quint16 port)
{
    Listener listener;
    listener.port = port;
    listener.directory = m_folder.filePath(name);
    QDir().mkpath(listener.directory);
    auto *process = new QProcess;
    m_processes.append(process);
    process->setWorkingDirectory(listener.directory);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted(10000) || !QTest::qWaitFor([port] { return isListening(port); }, 20000))
        return Listener();
    listener.pid = process->processId();
    return listener;
}

LocalListeners::Listener LocalListeners::startHttpServer()
{
    const quint16 port = freePort();
    return start(QStringLiteral("web site %1").arg(port), python(),
                 {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                  QString::number(port)},
                 port);
}

LocalListeners::Listener LocalListeners::startNetcat()
{
    const quint16 port = freePort();
    return start(QStringLiteral("nc-%1").arg(port), QStringLiteral("nc"),
                 {QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QString::number(port)}, port);
}
