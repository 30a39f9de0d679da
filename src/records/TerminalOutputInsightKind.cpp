/*
 * Holds the text of each insight kind and builds label keys from it.
 */
#include "records/TerminalOutputInsightKind.h"

QString rawValue(TerminalOutputInsightKind kind)
{
    using K = TerminalOutputInsightKind;
    // With no default label, a compiler that warns about unhandled enumerators can point out a
    // kind added without a text; a value outside the enum gives a null string.
    switch (kind) {
    case K::error: return QStringLiteral("error");
    case K::warning: return QStringLiteral("warning");
    case K::url: return QStringLiteral("url");
    case K::filePath: return QStringLiteral("filePath");
    case K::json: return QStringLiteral("json");
    case K::yaml: return QStringLiteral("yaml");
    case K::stackTrace: return QStringLiteral("stackTrace");
    case K::commitHash: return QStringLiteral("commitHash");
    }
    return {};
}

QString localizationKey(TerminalOutputInsightKind kind) { return QStringLiteral("output_insight.") + rawValue(kind); }

template <>
QList<TerminalOutputInsightKind> allCases<TerminalOutputInsightKind>()
{
    using K = TerminalOutputInsightKind;
    // Kept by hand in declaration order: a new kind must be added here as well as to the switch.
    return {K::error, K::warning, K::url, K::filePath, K::json, K::yaml, K::stackTrace, K::commitHash};
}
