/*
 * Creates widgets and button rows without a parent; they get one when the caller places them in a
 * layout that belongs to a widget. Fonts come from the shared text styles and colours from palette
 * roles, so the sheets look alike.
 */
#include "preferences/views/SheetLayout.h"

#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace SheetLayout {

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    // Markup characters in the text appear as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    return label;
}

QLabel *help(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPlainTextEdit *codeEditor(int height)
{
    auto *editor = new QPlainTextEdit;
    QFont font = TextStyles::monospacedFont(TextStyle::body);
    // Keeps the font at 9 points or more: 8 becomes 9, 11 stays 11. A font sized in pixels reports
    // -1 and becomes 9 too.
    font.setPointSizeF(std::max(9.0, font.pointSizeF()));
    editor->setFont(font);
    editor->setFixedHeight(height);
    editor->setTabChangesFocus(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    return editor;
}

QWidget *group(const QList<QWidget *> &widgets)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The layout already belongs to the column, so adding a widget makes the column its owner.
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return column;
}

QWidget *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// Both references are outputs: the new buttons replace whatever the pointers held, and connecting
// them is left to the caller.
QHBoxLayout *cancelAndSaveRow(QPushButton *&cancel, QPushButton *&save)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel = new QPushButton(L10n::string(QStringLiteral("action.cancel")));
    cancel->setAutoDefault(false);
    save = new QPushButton(L10n::string(QStringLiteral("action.save")));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    return buttons;
}

}  // namespace SheetLayout
