#pragma once

#include <QPlainTextEdit>

// The excerpt of a history match: plain text, selectable, at most `maximumLines` lines high
// (the rest is reached by scrolling), with the match highlighted and scrolled into the middle
// of the view, so what the card shows always holds what was searched for.
class HistorySnippetView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit HistorySnippetView(int maximumLines, QWidget *parent = nullptr);

    // The excerpt, with the match at [matchStart, matchStart + matchLength).
    void setSnippet(const QString &text, qsizetype matchStart, qsizetype matchLength);
    void setColors(const QColor &text, const QColor &highlight);

    // The highlighted text and where it is drawn in the viewport.
    QString highlightedText() const;
    QRect highlightRect() const;
    // The text of the lines in view.
    QString visibleText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void highlightMatch();
    void revealMatch();

    int m_maximumLines;
    qsizetype m_matchStart = 0;
    qsizetype m_matchLength = 0;
    QColor m_highlight;
};
