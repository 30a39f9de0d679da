#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

// The test notification server (NotificationTestServer.cpp) run as a child process on the
// test's private session bus, with what it received so far.
class NotificationServerProcess
{
public:
    // Options as the server takes them: "--markup", "--name", "org.example.Other".
    explicit NotificationServerProcess(const QStringList &options = {});
    ~NotificationServerProcess();

    // Starts the server and waits until it owns its name.
    bool start();
    // Every call received, in order ({"call": "Notify", "id": 1, "summary": ..., ...}).
    QList<QJsonObject> calls(const QString &name) const;
    QList<QJsonObject> notifications() const { return calls(QStringLiteral("Notify")); }
    // Waits (generously) until the server has received this many calls of the kind.
    bool waitForCalls(const QString &name, qsizetype count);
    // The user clicks the notification (or chooses another action); closes it with a reason.
    void invoke(quint32 id, const QString &action = QStringLiteral("default"));
    void close(quint32 id, quint32 reason);

private:
    void readLines();
    bool command(const QByteArray &line);

    QStringList m_options;
    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_lines;
};
