#include "view/TerminalViewDelegate.h"

#include "view/TerminalView.h"

#include "platform/L10n.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>

namespace terminal {

void TerminalViewDelegate::bell(TerminalView *)
{
    QApplication::beep();
}

void TerminalViewDelegate::openLink(TerminalView *view, const QUrl &url)
{
    TerminalLinkPolicy::open(url, view);
}

void TerminalViewDelegate::clipboardWrite(TerminalView *, const QString &text)
{
    QApplication::clipboard()->setText(text);
}

bool TerminalLinkPolicy::opensWithoutAsking(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

bool TerminalLinkPolicy::open(const QUrl &url, QWidget *parent)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (!opensWithoutAsking(url)) {
        // A program chose this target; it may name a file or a handler the user would not run.
        // The target is shown as the characters it holds, never as markup.
        QMessageBox question(QMessageBox::Question, L10n::string(QStringLiteral("terminal.link.confirm_title")),
                             L10n::format(QStringLiteral("terminal.link.confirm_message"), url.toDisplayString()),
                             QMessageBox::Yes | QMessageBox::No, parent);
        question.setTextFormat(Qt::PlainText);
        if (question.exec() != QMessageBox::Yes)
            return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace terminal
