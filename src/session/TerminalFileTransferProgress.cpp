/*
 * Builds a progress report whose fraction can be stored and compared without further checks.
 */
#include "session/TerminalFileTransferProgress.h"

#include <algorithm>
#include <cmath>

TerminalFileTransferProgress::TerminalFileTransferProgress(std::optional<double> percent,
                                                           std::optional<QString> fileName,
                                                           std::optional<QString> detail)
    : fileName(std::move(fileName))
    , detail(std::move(detail))
{
    // NaN is tested first because clamping cannot bound it, and a stored NaN would make a report
    // unequal to itself.
    if (percent)
        this->percent = std::isnan(*percent) ? 0.0 : std::clamp(*percent, 0.0, 1.0);
}
