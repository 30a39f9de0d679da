#pragma once

#include <QFont>
#include <QStringList>

// Turns the font settings into the font the terminal draws with: a primary family, up to
// eight fallback families for characters it lacks, and a size. Needs a GUI application.
namespace TerminalFontResolver {

inline constexpr int maximumFallbackFontFamilies = 8;

// The installed font families, each once whatever foundries make it, sorted
// case-insensitively for the user's language.
QStringList availableFontFamilies();

// Trimmed, empty entries and case-insensitive repeats dropped (the first spelling wins), at
// most eight entries.
QStringList normalizedFamilies(const QStringList &families);

// Whether an installed family has this name (letter case ignored, as fontconfig matches).
bool isInstalled(const QString &family);
// Whether the installed family is a text font (it writes Latin) that draws every letter in one
// width (as the font says, or as its letters measure).
bool isMonospaced(const QString &family);
// The family the terminal really draws with for this primary family: its installed spelling,
// or the system's monospaced font that stands in for a family that is not installed.
QString drawnFamily(const QString &family);
// The family the terminal draws Chinese, Japanese and Korean with for this primary family: the
// family itself when it has them, else the font configuration's fallback for them. It stands
// in for a fallback family that is not installed (the stored default's is a Chinese family).
QString cjkFallbackFamily(const QString &primaryFamily);

// The primary family when it is installed, else the system's monospaced font, at `pointSize`,
// followed by the installed fallback families in order. Never fails.
QFont font(const QString &family, const QStringList &fallbackFamilies, double pointSize);

}  // namespace TerminalFontResolver
