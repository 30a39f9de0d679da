/*
 * Finds the link that covers a cell. A hyperlink stored on the cell decides first, and its extent
 * is grown in both directions through the logical line. Otherwise the line's text is searched for
 * addresses, and the one whose first and last cells enclose the given cell becomes the URL.
 * Offsets into the logical text also index its positions, which is how a range in the text turns
 * into cells on the screen.
 */
#include "view/LinkDetector.h"

#include <QRegularExpression>

#include <algorithm>

namespace terminal::LinkDetector {

std::vector<std::pair<qsizetype, qsizetype>> findUrls(const QString &text)
{
    // Compiled once and shared by later calls. A match needs at least one character after its
    // prefix and runs on to white space, a quote or another excluded character.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:(?:https?|ftp|file)://|mailto:|www\.)[^\s<>"'`{}|\\^]+)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        qsizetype start = match.capturedStart(), end = match.capturedEnd();
        // Punctuation that ends a sentence, and closing brackets the address never opened.
        for (;;) {
            const QChar last = text.at(end - 1);
            const QStringView address = QStringView(text).mid(start, end - start);
            if (QStringLiteral(".,:;!?*").contains(last)) {
                --end;
            } else if (last == QLatin1Char(')') && address.count(QLatin1Char('(')) < address.count(QLatin1Char(')'))) {
                --end;
            } else if (last == QLatin1Char(']') && address.count(QLatin1Char('[')) < address.count(QLatin1Char(']'))) {
                --end;
            } else {
                break;
            }
            if (end <= start)
                break;
        }
        const QStringView address = QStringView(text).mid(start, end - start);
        if (address.endsWith(QLatin1String("://")) || address.compare(QLatin1String("mailto:"), Qt::CaseInsensitive) == 0
            || address.compare(QLatin1String("www."), Qt::CaseInsensitive) == 0)
            continue;
        ranges.emplace_back(start, end);
    }
    return ranges;
}

QUrl toUrl(const QString &address)
{
    // Without a scheme QUrl would take the address for a relative path rather than a host.
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + address, QUrl::TolerantMode);
    return QUrl(address, QUrl::TolerantMode);
}

std::optional<DetectedLink> linkAt(const ScreenLines &lines, const HyperlinkTable &links, TextPosition cell)
{
    // The line has to be known before its row is fetched, and the column before the row's cells
    // are asked for.
    if (!lines.contains(cell.line))
        return std::nullopt;
    const Row row = lines.row(cell.line);
    if (cell.column < 0 || cell.column >= row.columns())
        return std::nullopt;
    const LogicalLine logical = lines.logicalLine(cell.line);
    if (const CellExtra *extra = row.extra(cell.column); extra && extra->hyperlink) {
        // The run of cells carrying the same link around the pointer, within the logical line.
        DetectedLink link;
        link.hyperlinkId = extra->hyperlink;
        const std::string_view target = links.target(extra->hyperlink);
        link.url = QUrl(QString::fromUtf8(target.data(), qsizetype(target.size())), QUrl::TolerantMode);
        link.start = link.end = cell;
        std::optional<std::int64_t> cachedLine;
        Row cached;
        auto sameLink = [&](TextPosition p) {
            // The row last fetched is kept, so a new one is fetched only when the walk crosses
            // into another line.
            if (cachedLine != p.line) {
                cached = lines.row(p.line);
                cachedLine = p.line;
            }
            const CellExtra *e = cached.extra(p.column);
            return e && e->hyperlink == link.hyperlinkId;
        };
        // Walk outwards so a gap in the link ends it.
        auto found = std::find(logical.positions.begin(), logical.positions.end(), cell);
        if (found == logical.positions.end())  // the right half of a wide character
            found = std::find(logical.positions.begin(), logical.positions.end(), TextPosition{cell.line, cell.column - 1});
        if (found == logical.positions.end())
            return std::nullopt;
        const qsizetype index = found - logical.positions.begin();
        qsizetype first = index, last = index;
        // With link ids 7, 7, 0, 7 and the pointer on the first cell, the run is the first two;
        // the last cell stays out although it has the same id.
        while (first > 0 && sameLink(logical.positions[std::size_t(first - 1)]))
            --first;
        while (last + 1 < qsizetype(logical.positions.size()) && sameLink(logical.positions[std::size_t(last + 1)]))
            ++last;
        link.start = logical.positions[std::size_t(first)];
        link.end = logical.positions[std::size_t(last)];
        return link;
    }
    for (const auto &[start, end] : findUrls(logical.text)) {
        const TextPosition from = logical.positions[std::size_t(start)];
        // The range's end is exclusive, so its last cell is at end - 1: the range [4, 20) runs
        // from position 4 to position 19.
        const TextPosition to = logical.positions[std::size_t(end - 1)];
        if (from <= cell && cell <= to) {
            const QUrl url = toUrl(logical.text.mid(start, end - start));
            // Matches do not overlap, so once the address around the cell proves invalid the
            // search can end here.
            if (!url.isValid())
                return std::nullopt;
            return DetectedLink{from, to, url, 0};
        }
    }
    return std::nullopt;
}

}  // namespace terminal::LinkDetector
