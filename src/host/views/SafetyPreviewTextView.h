#pragma once

#include <QPlainTextEdit>

// The read-only, selectable preview of the text a safety question is about, in a small
// monospaced font with a vertical scroll bar.
class SafetyPreviewTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int previewWidth = 460;
    static constexpr int previewHeight = 150;

    explicit SafetyPreviewTextView(const QString &text, QWidget *parent = nullptr);
};
