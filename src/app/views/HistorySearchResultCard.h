#pragma once

#include "app/TerminalHistorySearchResult.h"
#include "preferences/TerminalVisualSkin.h"

#include <QWidget>

class HistorySnippetView;
class QLabel;
class QToolButton;

// The history match at the top of the inspector's list: the title, how often the search text
// occurs in the tab's output, the excerpt around its first occurrence (twelve lines at most in
// view, selectable, the occurrence highlighted and in view) and a button that copies the
// excerpt.
class HistorySearchResultCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumSnippetLines = 12;

    explicit HistorySearchResultCard(QWidget *parent = nullptr);

    void setResult(const TerminalHistorySearchResult &result, TerminalVisualSkin skin);
    const TerminalHistorySearchResult &result() const { return m_result; }

    QLabel *countLabel() const { return m_count; }
    HistorySnippetView *snippetView() const { return m_snippet; }
    QToolButton *copyButton() const { return m_copy; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void copySnippet();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalHistorySearchResult m_result;
    TerminalVisualSkin m_skin = TerminalVisualSkin::seaSalt;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    HistorySnippetView *m_snippet = nullptr;
    QToolButton *m_copy = nullptr;
};
