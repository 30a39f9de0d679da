#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for the command-intelligence tests; GoogleTest finds them in the
// global namespace next to the Qt types.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

#include "intelligence/TerminalQuickPathRecord.h"

inline void PrintTo(const TerminalQuickPathRecord &record, std::ostream *out)
{
    *out << "{" << record.path.toStdString() << ", " << record.lastVisitedAt.toString(Qt::ISODate).toStdString() << ", "
         << record.visitCount << "}";
}
