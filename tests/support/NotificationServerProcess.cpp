/*
 * Runs the test notification server as a child process and keeps each JSON line it prints, so that
 * a test can ask what arrived and have signals sent. readLines() alone fills m_lines; start(),
 * waitForCalls() and command() watch that list while the event loop delivers more output. Lines
 * are never removed, so counts cover the whole life of the process.
 */
#include "NotificationServerProcess.h"

#include <QJsonDocument>
#include <QTest>

namespace {

constexpr int patienceMs = 30000;

}  // namespace

NotificationServerProcess::NotificationServerProcess(const QStringList &options)
    : m_options(options)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

NotificationServerProcess::~NotificationServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input makes the server quit by itself; kill() is for one that still runs after five
    // seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool NotificationServerProcess::start()
{
    m_process.start(QStringLiteral(TIDEWELL_BINARY_DIR "/bin/tidewell_notification_test_server"), m_options);
    return QTest::qWaitFor(
        [this] {
            for (const QJsonObject &line : m_lines) {
                if (line.contains(QStringLiteral("ready")))
                    return true;
            }
            // Also ends the wait when the process has exited, so a failed start does not take the
            // full 30 seconds. The state check after the wait tells the two cases apart.
            return m_process.state() == QProcess::NotRunning;
        },
        patienceMs) &&
           m_process.state() == QProcess::Running;
}

void NotificationServerProcess::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    // Output can arrive in mid-line; the unfinished rest stays in the buffer until its newline
    // comes.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        m_lines.append(QJsonDocument::fromJson(m_buffer.left(end)).object());
        m_buffer.remove(0, end + 1);
    }
}

QList<QJsonObject> NotificationServerProcess::calls(const QString &name) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &line : m_lines) {
        if (line.value(QStringLiteral("call")).toString() == name)
            found.append(line);
    }
    return found;
}

bool NotificationServerProcess::waitForCalls(const QString &name, qsizetype count)
{
    // The count is a total since the start: after one Notify, pass 2 to wait for the next.
    return QTest::qWaitFor([&] { return calls(name).size() >= count; }, patienceMs);
}

bool NotificationServerProcess::command(const QByteArray &line)
{
    const auto done = [this] {
        qsizetype count = 0;
        for (const QJsonObject &seen : m_lines)
            count += seen.contains(QStringLiteral("done"));
        return count;
    };
    // Taken before writing, so that the answer to this command is sure to raise it, say from 2 to
    // 3.
    const qsizetype before = done();
    m_process.write(line + '\n');
    return QTest::qWaitFor([&] { return done() > before; }, patienceMs);
}

void NotificationServerProcess::invoke(quint32 id, const QString &action)
{
    command("invoke " + QByteArray::number(id) + ' ' + action.toUtf8());
}

void NotificationServerProcess::close(quint32 id, quint32 reason)
{
    command("close " + QByteArray::number(id) + ' ' + QByteArray::number(reason));
}
