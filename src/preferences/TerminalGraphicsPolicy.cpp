/*
 * Limits the image cache size and builds the identity variables for started shells, taking the
 * announced protocols from the same list that supportedGraphicsProtocols returns.
 */
#include "preferences/TerminalGraphicsPolicy.h"

#include <algorithm>

namespace TerminalGraphicsPolicy {

QStringList supportedGraphicsProtocols()
{
    // Programs pick their image protocol from this list: it names only what the engine draws.
    return {QStringLiteral("kitty"), QStringLiteral("iterm2"), QStringLiteral("sixel")};
}

qint64 clampImageCacheMegabytes(qint64 megabytes)
{
    // The type is spelled out because the bounds are int while the count is qint64.
    return std::clamp<qint64>(megabytes, minimumImageCacheMegabytes, maximumImageCacheMegabytes);
}

// Clamping before multiplying rules out overflow: 0 becomes 32 MB, or 33554432 bytes, and the
// result cannot exceed 536870912.
qint64 imageCacheLimitBytes(qint64 megabytes) { return clampImageCacheMegabytes(megabytes) * 1048576; }

QList<QPair<QString, QString>> environment(const QString &version)
{
    return {
        {QStringLiteral("COLORTERM"), QStringLiteral("truecolor")},
        {QStringLiteral("LC_TERMINAL"), QStringLiteral("Tidewell")},
        {QStringLiteral("LC_TERMINAL_VERSION"), version},
        {QStringLiteral("TIDEWELL_GRAPHICS_PROTOCOLS"), supportedGraphicsProtocols().join(QLatin1Char(','))},
        {QStringLiteral("TERM_PROGRAM"), QStringLiteral("Tidewell")},
        {QStringLiteral("TERM_PROGRAM_VERSION"), version},
    };
}

}  // namespace TerminalGraphicsPolicy
