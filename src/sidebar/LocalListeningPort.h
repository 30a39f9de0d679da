#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One TCP endpoint on which a process of this machine listens, as the local service scanner
// read it from lsof: the process, the socket's name exactly as lsof printed it, the port, and
// what the scanner learned about it afterwards (a service name, the working directory).
struct LocalListeningPort {
    qint32 pid = 0;
    // The process name, unescaped; may be empty.
    QString command;
    // "TCP" when lsof gave none.
    QString protocolName = QStringLiteral("TCP");
    // "127.0.0.1:8000", "[::1]:8000", "*:22": as lsof printed it.
    QString endpoint;
    // 1 to 65535, read from the end of the endpoint.
    qint64 port = 0;
    std::optional<QString> serviceName;
    std::optional<QString> workingDirectory;

    // "<pid>-<protocol>-<endpoint>": the row's identity and the scanner's duplicate key.
    QString id() const;
    // http://127.0.0.1:<port>; none when no address can be formed.
    std::optional<QUrl> url() const;
    // What a search looks in: pid, command, protocol, endpoint, port, service name, then the
    // working directory and its last component.
    QStringList searchableFields() const;
    // Every white-space separated term of `search` occurs in the fields, ignoring case; a
    // search without terms matches.
    bool matchesSearch(const QString &search) const;

    bool operator==(const LocalListeningPort &) const = default;
};
