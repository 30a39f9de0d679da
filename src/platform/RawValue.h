#pragma once

#include <QList>
#include <QString>

#include <optional>

// Stored enumerations are written as their raw value text. Each enumeration header declares
// `QString rawValue(E)` and specialises allCases<E>(), so callers read every kind the same
// way: fromRawValue<TerminalVisualSkin>(text), allCases<TerminalVisualSkin>().

// Every case in declaration order (the order choice lists show them in).
template <typename Enumeration>
QList<Enumeration> allCases();

// The case whose raw value is exactly `text` (case-sensitive); nothing for any other text.
template <typename Enumeration>
std::optional<Enumeration> fromRawValue(const QString &text)
{
    for (const Enumeration value : allCases<Enumeration>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}
