#pragma once

#include "screen/HyperlinkTable.h"
#include "view/ScreenLines.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace terminal {

// A link under the pointer: a hyperlink a program set (OSC 8) or a web address found in the
// text, with the cells it covers.
struct DetectedLink {
    TextPosition start;
    TextPosition end;
    QUrl url;
    std::uint32_t hyperlinkId = 0;  // 0 for a detected address
};

namespace LinkDetector {

// Where web addresses lie in a text: [start, end) ranges in UTF-16 units. Trailing
// punctuation and closing brackets that open nowhere in the address are left out.
std::vector<std::pair<qsizetype, qsizetype>> findUrls(const QString &text);
// The address as a URL (a bare "www." address gets "http://").
QUrl toUrl(const QString &address);

// The link covering `cell`: a program's hyperlink first, else a detected address.
std::optional<DetectedLink> linkAt(const ScreenLines &lines, const HyperlinkTable &links, TextPosition cell);

}  // namespace LinkDetector

}  // namespace terminal
