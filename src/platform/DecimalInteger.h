#pragma once

#include <QStringView>

#include <optional>

// A whole number written in decimal the strict way users and config files mean it: an optional
// sign and digits only (no blanks, no other base, no digit groups), within 64 bits.
namespace DecimalInteger {

std::optional<qint64> parse(QStringView text);

}  // namespace DecimalInteger
