/*
 * Lays out a symbol, a title and a wrapped message in the middle of the widget. The symbol gets no
 * picture here: the owner sets it through symbol(), and setTexts changes just the two texts.
 */
#include "app/views/CommandInspectorEmptyState.h"

#include "preferences/views/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

CommandInspectorEmptyState::CommandInspectorEmptyState(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CommandInspectorEmptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    m_symbol = new QLabel;
    m_title = new QLabel;
    m_title->setFont(TextStyles::font(TextStyle::subheadline, QFont::DemiBold));
    m_message = new QLabel;
    m_message->setFont(TextStyles::font(TextStyle::caption));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    // The labels were made without a parent, so adding them to the layout is what hands them to
    // this widget to own and delete.
    for (QLabel *label : {m_symbol, m_title, m_message})
        column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void CommandInspectorEmptyState::setTexts(const QString &title, const QString &message)
{
    m_title->setText(title);
    m_message->setText(message);
}
