/*
 * Gives each transfer direction its raw text and lists the directions.
 */
#include "session/TerminalFileTransferKind.h"

QString rawValue(TerminalFileTransferKind value)
{
    switch (value) {
    case TerminalFileTransferKind::upload: return QStringLiteral("upload");
    case TerminalFileTransferKind::download: return QStringLiteral("download");
    }
    // Reached only by a value outside the enumeration, which yields a null string.
    return {};
}

template <>
QList<TerminalFileTransferKind> allCases<TerminalFileTransferKind>()
{
    return {TerminalFileTransferKind::upload, TerminalFileTransferKind::download};
}
