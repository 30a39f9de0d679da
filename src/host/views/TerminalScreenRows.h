#pragma once

#include "text/SoftWrappedRows.h"

namespace terminal {
class TerminalScreen;
}

// The rows on show of the buffer on show, with what the terminal wrapped, and above them the
// rows of scroll-back that start the top row's line when the terminal wrapped it there.
namespace TerminalScreenRows {

SoftWrappedRows visible(const terminal::TerminalScreen &screen);

}  // namespace TerminalScreenRows
