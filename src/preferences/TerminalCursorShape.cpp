/*
 * Ties each cursor shape to its raw text and looks up its localized name under a key built from
 * that text.
 */
#include "preferences/TerminalCursorShape.h"

#include "platform/L10n.h"

QString rawValue(TerminalCursorShape shape)
{
    switch (shape) {
    case TerminalCursorShape::block: return QStringLiteral("block");
    case TerminalCursorShape::bar: return QStringLiteral("bar");
    case TerminalCursorShape::underline: return QStringLiteral("underline");
    }
    return {};
}

QString displayName(TerminalCursorShape shape)
{
    const QString key = QStringLiteral("cursor.shape.") + rawValue(shape);
    return L10n::string(key);
}

template <>
QList<TerminalCursorShape> allCases<TerminalCursorShape>()
{
    // A shape missing here could not be found by RawValueLookup::find.
    return {TerminalCursorShape::block, TerminalCursorShape::bar, TerminalCursorShape::underline};
}
