#pragma once

#include "session/TerminalShellIntegrationEvent.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure messages for the session tests. They live in the global namespace, where
// GoogleTest looks for them next to the Qt and session types.

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray &bytes, std::ostream *out) { *out << '"' << bytes.toStdString() << '"'; }

inline void PrintTo(const TerminalShellIntegrationEvent &event, std::ostream *out)
{
    using Kind = TerminalShellIntegrationEvent::Kind;
    const auto text = [](const std::optional<QString> &value) { return value.value_or("-").toStdString(); };
    const TerminalShellReportedContext &c = event.context;
    switch (event.kind) {
    case Kind::commandStarted: *out << "commandStarted(" << event.text.toStdString() << ")"; break;
    case Kind::commandFinished: *out << "commandFinished(" << event.exitStatus << ")"; break;
    case Kind::shellDetected: *out << "shellDetected(" << event.text.toStdString() << ")"; break;
    case Kind::executionContext:
        *out << "executionContext(" << text(c.workingDirectory) << "," << text(c.user) << ","
             << (c.uid ? std::to_string(*c.uid) : "-") << "," << text(c.host) << "," << text(c.shell) << ")";
        break;
    }
}
