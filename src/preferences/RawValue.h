#pragma once

#include <QList>
#include <QString>

#include <optional>

// Stored enumerations are written as their raw value text. Each enumeration header declares
// `QString rawValue(E)` and specialises these two templates, so callers read every kind the
// same way: fromRawValue<TerminalVisualSkin>(text), allCases<TerminalVisualSkin>().
template <typename Enumeration>
std::optional<Enumeration> fromRawValue(const QString &rawValue);

// Every case in declaration order (the order choice lists show them in).
template <typename Enumeration>
QList<Enumeration> allCases();

namespace RawValueLookup {

// Finds the case whose raw value is exactly `text` (case-sensitive).
template <typename Enumeration>
std::optional<Enumeration> find(const QString &text)
{
    for (const Enumeration value : allCases<Enumeration>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

}  // namespace RawValueLookup
