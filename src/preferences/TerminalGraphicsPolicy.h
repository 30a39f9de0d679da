#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the terminal tells programs about its graphics support, and the limits of its image
// cache, shared with the settings that let the user size that cache.
namespace TerminalGraphicsPolicy {

inline constexpr int minimumImageCacheMegabytes = 32;
inline constexpr int defaultImageCacheMegabytes = 128;
inline constexpr int maximumImageCacheMegabytes = 512;
// The step of the settings window's stepper; the clamp does not round to it.
inline constexpr int imageCacheMegabytesStep = 32;

// The inline-graphics protocols the terminal draws, in the order it announces them ("kitty",
// "iterm2", "sixel" as they come).
QStringList supportedGraphicsProtocols();

// Limits a megabyte count to 32...512.
qint64 clampImageCacheMegabytes(qint64 megabytes);
// The clamped count in bytes.
qint64 imageCacheLimitBytes(qint64 megabytes);

// The six identity variables every started shell gets, with the application's version:
// COLORTERM, LC_TERMINAL, LC_TERMINAL_VERSION, TIDEWELL_GRAPHICS_PROTOCOLS, TERM_PROGRAM,
// TERM_PROGRAM_VERSION.
QList<QPair<QString, QString>> environment(const QString &version);

}  // namespace TerminalGraphicsPolicy
