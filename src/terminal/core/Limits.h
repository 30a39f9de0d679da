#pragma once

#include <cstddef>

// Bounds that keep hostile or broken input from growing memory or time without limit.
namespace terminal::limits {

// Numeric parameters of one control sequence (colon sub-parameters included); extra ones are dropped.
inline constexpr int maxParameters = 32;
// Largest value a parameter keeps; bigger numbers are clamped to it.
inline constexpr int maxParameterValue = 65535;
// Intermediate bytes kept per sequence; a sequence with more is ignored.
inline constexpr int maxIntermediates = 2;
// Payload of one OSC string: room for a 1 MiB clipboard write in base64 plus its prefix.
inline constexpr std::size_t maxOscBytes = 1400 * 1024 + 64;
// Payload of one DCS string (status requests and capability queries are short; pictures
// are streamed and never collected whole).
inline constexpr std::size_t maxDcsBytes = 64 * 1024;
// Payload of one APC string: a picture's chunk is at most 4096 bytes, but some programs
// send a whole picture at once.
inline constexpr std::size_t maxApcBytes = 8 * 1024 * 1024;
// Payload of one OSC string that carries a whole picture file (OSC 1337 File=).
inline constexpr std::size_t maxInlineImageOscBytes = 48 * 1024 * 1024;
// Largest clipboard write accepted from OSC 52, after decoding.
inline constexpr std::size_t maxClipboardBytes = 1024 * 1024;

// Screen sizes the engine accepts; anything outside is clamped.
inline constexpr int minColumns = 2;
inline constexpr int maxColumns = 2000;
inline constexpr int minRows = 1;
inline constexpr int maxRows = 1000;

// Scrollback length bounds in lines.
inline constexpr int minScrollback = 500;
inline constexpr int maxScrollback = 20000;

// Entries kept on the window-title stack (XTWINOPS 22/23).
inline constexpr int maxTitleStack = 10;
// Characters kept of a window title or icon name.
inline constexpr int maxTitleLength = 1024;
// Longest hyperlink target kept (OSC 8); longer links are dropped.
inline constexpr std::size_t maxHyperlinkLength = 8192;
// Longest OSC 8 id parameter kept; a link with a longer one is kept without its id.
inline constexpr std::size_t maxHyperlinkIdLength = 256;
// Distinct hyperlinks, and the bytes they may take, remembered per screen. When either is
// reached, links no cell shows any more are forgotten; until there is room, new ones are ignored.
inline constexpr int maxHyperlinks = 65000;
inline constexpr std::size_t maxHyperlinkBytes = 4 * 1024 * 1024;
// Cells REP may write per byte of output received (a screenful may be saved up): a flood of
// repeats then costs at most a bounded factor more than text of the same size.
inline constexpr int repeatCellsPerByte = 32;
// Zero-width code points joined into one cell beyond its character (combining marks, joiners,
// variation selectors).
inline constexpr int maxClusterExtra = 31;

}  // namespace terminal::limits
