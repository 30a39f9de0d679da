#include "TunnelEndToEnd.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <random>

TargetServer::TargetServer(qint64 pauseAfter, double pauseSeconds)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), {QStringLiteral(TUNNEL_TEST_DIR "/target-server.py"), m_folder.path(),
                                                QString::number(pauseAfter), QString::number(pauseSeconds)});
    if (!m_process.waitForStarted(30000) || !m_process.waitForReadyRead(30000)) {
        ADD_FAILURE() << "the target server did not start";
        return;
    }
    m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
}

TargetServer::~TargetServer()
{
    m_process.kill();
    m_process.waitForFinished(30000);
}

QString TargetServer::addFile(const QString &name, qint64 size, quint32 seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    QFile file(QDir(m_folder.path()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

SessionTunnelBridging::Factory TunnelFactory::make()
{
    return [this](const SessionTunnelConfiguration &configuration, const QString &token,
                  SessionTunnelBridging::Callbacks callbacks) -> std::unique_ptr<SessionTunnelBridging> {
        tokens.append(token);
        SessionTunnelBridge::Options options;
        if (!withHelperBuilds)
            options.bundledHelperArtifact = [](SessionTunnelHelperPlatform) { return std::nullopt; };
        return std::make_unique<SessionTunnelBridge>(configuration, token, std::move(callbacks), std::move(options));
    };
}

ProgramRun runAsync(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(30000))
        return run;
    // Waiting here lets the event loop run: the tunnel's bytes go through this thread.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.errors = "timed out";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors += process.readAllStandardError();
    return run;
}

QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

QList<qint64> processesNaming(const QString &token)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(token.toLatin1()))
            found.append(pid);
    }
    return found;
}

bool isLoopbackPortListening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(5000);
}
