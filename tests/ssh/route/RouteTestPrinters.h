/*
 * Printers that GoogleTest picks up by overload for the route types, so a failed comparison shows
 * text rather than raw bytes. They have to be visible wherever a test compares these types.
 */
#pragma once

#include "ssh/SSHRouteDiagnosticResultStatus.h"
#include "ssh/SSHRouteDiagnosticStepKind.h"

#include <QString>

#include <optional>
#include <ostream>

// Readable failure messages for the route diagnostic types.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const std::optional<QString> &text, std::ostream *out)
{
    // The QString overload adds quotes, so an empty string prints as "" and stays distinct from an
    // absent one.
    if (text)
        PrintTo(*text, out);
    else
        *out << "(none)";
}
inline void PrintTo(SSHRouteDiagnosticResultStatus status, std::ostream *out) { *out << rawValue(status).toStdString(); }
inline void PrintTo(const SSHRouteDiagnosticStepKind &kind, std::ostream *out)
{
    // The number is printed for a jump only; the other two kinds have none to show.
    switch (kind.hop) {
    case SSHRouteDiagnosticStepKind::Hop::jump: *out << "jump " << kind.jumpNumber; break;
    case SSHRouteDiagnosticStepKind::Hop::target: *out << "target"; break;
    case SSHRouteDiagnosticStepKind::Hop::unknown: *out << "unknown"; break;
    }
}
