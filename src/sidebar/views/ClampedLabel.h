#pragma once

#include <QLabel>

// Plain text that wraps onto at most a given number of lines (breaking long words where it
// must) and ends the last one with an ellipsis when more text would follow. The text is
// selectable; the selection covers the text shown.
class ClampedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClampedLabel(int maximumLines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }
    int maximumLines() const { return m_maximumLines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Text as such a label shows it in `font` at `width`, and the number of lines it takes
    // (for rows a list draws without a label).
    static std::pair<QString, int> clampedText(const QString &text, const QFont &font, int width, int maximumLines);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The text as shown at this width and the number of lines it takes.
    std::pair<QString, int> clamped(int width) const;
    // The height the label's lines take when it shows `shown`.
    int shownHeight(const QString &shown) const;
    void refresh();

    int m_maximumLines;
    QString m_fullText;
    int m_laidOutWidth = -1;
};
