#pragma once

#include <QWidget>

class QLabel;

// What the inspector shows instead of its list: a terminal symbol, a title and a line saying
// why there is nothing to list (no tab, no commands yet, nothing matching the search).
class CommandInspectorEmptyState : public QWidget
{
    Q_OBJECT

public:
    explicit CommandInspectorEmptyState(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &message);
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QLabel *symbol() const { return m_symbol; }

private:
    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};
