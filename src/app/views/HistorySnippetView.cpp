/*
 * Shows an excerpt in a read-only text editor and keeps its match marked and centred. setSnippet
 * stores the clamped match range, and the highlighting, scrolling and geometry queries all read
 * that range, so it must fit the text in the document. The height is not taken from the editor:
 * heightForWidth lays the text out by itself, with the same wrap mode and font, and stops at the
 * line limit. Resizing and showing scroll to the match again.
 */
#include "app/views/HistorySnippetView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace {

// Shared by the editor and the line count in heightForWidth; if they differed, the height would
// not fit the lines drawn.
constexpr QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

}  // namespace

HistorySnippetView::HistorySnippetView(int maximumLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(wrapMode);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);
    // With no document margin the height is just the counted lines plus the widget's own margins.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void HistorySnippetView::setSnippet(const QString &text, qsizetype matchStart, qsizetype matchLength)
{
    // The start is clamped first because the length is limited by what follows it. With 10
    // characters, start 8 and length 5 become 8 and 2; start 12 becomes 10 with length 0, which
    // means no highlight.
    matchStart = std::clamp<qsizetype>(matchStart, 0, text.size());
    matchLength = std::clamp<qsizetype>(matchLength, 0, text.size() - matchStart);
    // The same excerpt again keeps what the user selected or scrolled to.
    if (text == toPlainText() && matchStart == m_matchStart && matchLength == m_matchLength)
        return;
    m_matchStart = matchStart;
    m_matchLength = matchLength;
    setPlainText(text);
    highlightMatch();
    updateGeometry();
    revealMatch();
}

void HistorySnippetView::setColors(const QColor &text, const QColor &highlight)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Text, text);
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    m_highlight = highlight;
    highlightMatch();
}

void HistorySnippetView::highlightMatch()
{
    // Extra selections are drawn over the text without changing the document or the user's own
    // selection. An empty list clears the old highlight when there is no match.
    QList<QTextEdit::ExtraSelection> selections;
    if (m_matchLength > 0) {
        QTextEdit::ExtraSelection match;
        match.cursor = QTextCursor(document());
        match.cursor.setPosition(int(m_matchStart));
        match.cursor.setPosition(int(m_matchStart + m_matchLength), QTextCursor::KeepAnchor);
        match.format.setBackground(m_highlight);
        match.format.setFontWeight(QFont::Bold);
        selections.append(match);
    }
    setExtraSelections(selections);
}

void HistorySnippetView::revealMatch()
{
    // The match sits in the middle of the view, with what came before it above.
    QTextCursor at(document());
    at.setPosition(int(m_matchStart));
    // Centring works on the editor's text cursor, so the cursor has to move to the match first.
    setTextCursor(at);
    centerCursor();
}

QString HistorySnippetView::highlightedText() const
{
    const QList<QTextEdit::ExtraSelection> selections = extraSelections();
    return selections.isEmpty() ? QString() : selections.first().cursor.selectedText();
}

QRect HistorySnippetView::highlightRect() const
{
    if (m_matchLength <= 0)
        return {};
    QTextCursor from(document());
    from.setPosition(int(m_matchStart));
    QTextCursor to(document());
    to.setPosition(int(m_matchStart + m_matchLength));
    // Joins the caret rectangles at both ends of the match; on a single line that spans the match
    // from its first to its last character.
    return cursorRect(from).united(cursorRect(to));
}

QString HistorySnippetView::visibleText() const
{
    const QRect area = viewport()->rect();
    const int first = cursorForPosition(area.topLeft()).position();
    const int last = cursorForPosition(QPoint(area.right(), area.bottom())).position();
    QTextCursor shown(document());
    shown.setPosition(first);
    shown.setPosition(std::max(first, last), QTextCursor::KeepAnchor);
    // Extends to the end of the last paragraph reached, so its final characters are not lost to
    // where the corner point happens to fall.
    shown.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Qt separates paragraphs in selected text with U+2029, not with a newline.
    return shown.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

int HistorySnippetView::heightForWidth(int width) const
{
    // The lines the excerpt wraps into at this width, as many as may show.
    const int textWidth = std::max(1, width - contentsMargins().left() - contentsMargins().right());
    QTextOption option;
    option.setWrapMode(wrapMode);
    int lines = 0;
    // Both loops stop at the limit, so a long excerpt is not laid out in full. With a limit of 12
    // and paragraphs that wrap into 5, 1 and 9 lines, the count goes 5, 6, and the third adds only
    // 6 to reach 12.
    for (QTextBlock block = document()->begin(); block.isValid() && lines < m_maximumLines; block = block.next()) {
        QTextLayout layout(block.text(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        int blockLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid() && lines + blockLines < m_maximumLines;
             line = layout.createLine()) {
            line.setLineWidth(textWidth);
            ++blockLines;
        }
        layout.endLayout();
        // An empty paragraph still takes up one line.
        lines += std::max(1, blockLines);
    }
    const QMargins margins = contentsMargins();
    return std::clamp(lines, 1, m_maximumLines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize HistorySnippetView::sizeHint() const
{
    const int width = 320;
    return {width, heightForWidth(width)};
}

// One line high at least, so a tight layout may shrink the view and leave the rest to scrolling.
QSize HistorySnippetView::minimumSizeHint() const { return {40, fontMetrics().lineSpacing()}; }

void HistorySnippetView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew and moves the match, so it is centred again.
    revealMatch();
}

void HistorySnippetView::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    revealMatch();
}
