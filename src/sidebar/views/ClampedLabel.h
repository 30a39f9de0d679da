#pragma once

#include <QLabel>

// Text that wraps to the label's width but shows at most a given number of lines; the last
// line shown ends with an ellipsis when more would follow. The text stays selectable.
class ClampedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClampedLabel(int maximumLines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }
    // The lines shown at the current width.
    QStringList shownLines() const { return m_shownLines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QStringList layOut(int width) const;
    void refresh();

    int m_maximumLines;
    QString m_fullText;
    QStringList m_shownLines;
};
