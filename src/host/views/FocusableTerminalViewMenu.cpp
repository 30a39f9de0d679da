// The terminal's context menu: the smart-selection section and its actions.
#include "host/views/FocusableTerminalView.h"

#include "host/TerminalSelectionContext.h"
#include "platform/L10n.h"
#include "session/TerminalSession.h"
#include "session/TerminalShellArgumentEscaper.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace {

using L10n::text;

QMenu *addSubmenu(QMenu *menu, const char *key)
{
    QMenu *submenu = menu->addMenu(text(key));
    submenu->setTitle(text(key));
    return submenu;
}

}  // namespace

// The menu is a child of the view, so it goes with the view at the latest. Everything in the smart
// section is worked out here, from the selection as it stands now, and stays fixed in the items.
// The fixed items carry nothing and act on the view's state at the moment they are chosen.
QMenu *FocusableTerminalView::makeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(text("terminal.context.type_escaped_selection"), this,
                    &FocusableTerminalView::typeShellEscapedSelection);
    if (hasSelection())
        addSmartSection(menu, selectedText());
    menu->addSeparator();
    menu->addAction(text("action.copy"), this, &FocusableTerminalView::copy);
    // Focus is asked for before the paste, through a hook that may be unset. The view is the
    // connection's context, so the lambda cannot run once the view is gone.
    menu->addAction(text("action.paste"), this, [this] {
        if (onNeedsFocus)
            onNeedsFocus();
        paste();
    });
    menu->addAction(text("action.select_all"), this, &FocusableTerminalView::selectAll);
    return menu;
}

// The payload's type has to fit the action: a QUrl for open, a QString for copy, type and reveal.
// A mismatch still builds the item, which then only beeps when chosen, as each handler checks the
// type for itself.
QAction *FocusableTerminalView::addMenuAction(QMenu *menu, const char *key, MenuAction action, const QVariant &payload)
{
    QAction *item = menu->addAction(text(key));
    item->setData(payload);
    connect(item, &QAction::triggered, this, [this, item, action] {
        // Taken as a copy, and nothing is touched after the switch: typing may put a question to
        // the user, and the view, its menu and this item may be gone when it returns.
        const QVariant data = item->data();
        switch (action) {
        case MenuAction::copy: copyRepresentedText(data); break;
        case MenuAction::type: typeRepresentedCommand(data); break;
        case MenuAction::open: openRepresentedURL(data); break;
        case MenuAction::reveal: revealRepresentedFile(data); break;
        }
    });
    return item;
}

void FocusableTerminalView::addSmartSection(QMenu *menu, const QString &selectedText)
{
    const std::optional<TerminalSelectionContext> found = TerminalSelectionContext::make(selectedText, shellSyntax());
    if (!found)
        return;
    const TerminalSelectionContext &context = *found;
    // Refers into `found`, which lives to the end of the method. The word is already quoted for
    // the tab's shell, so the commands below append it as it is and must not quote it again.
    const std::optional<QString> &path = context.escapedPathArgument;
    const auto copy = MenuAction::copy;
    const auto type = MenuAction::type;
    const auto open = MenuAction::open;

    menu->addSeparator();
    if (path)
        addMenuAction(menu, "terminal.context.copy_escaped_selection", copy, *path);
    addMenuAction(menu, "terminal.context.copy_redacted_selection", copy,
                  RunbookSensitiveRedactor::redact(context.trimmedText));
    addMenuAction(menu, "terminal.context.copy_markdown_selection", copy, context.markdownCodeBlock());
    addMenuAction(menu, "terminal.context.copy_ai_prompt", copy, context.aiPrompt());
    if (context.normalizedURL) {
        // Handed over as a QUrl, which the open action insists on; the curl items below need text
        // and encode the address themselves.
        addMenuAction(menu, "terminal.context.open_url", open, *context.normalizedURL);
        // A shell not identified gets no quoted address: it might read the quoting its own way.
        if (const std::optional<QString> url =
                typedShellWord(context.normalizedURL->toString(QUrl::FullyEncoded), context.shellSyntax)) {
            const QString curl = QStringLiteral("curl -i ") + *url;
            addMenuAction(menu, "terminal.context.copy_curl_command", copy, curl);
            addMenuAction(menu, "terminal.context.type_curl_command", type, curl);
        }
    }
    if (path && context.looksLikePath()) {
        QMenu *submenu = addSubmenu(menu, "terminal.context.path_submenu");
        addMenuAction(submenu, "terminal.context.copy_escaped_path", copy, *path);
        if (context.isExistingDirectory())
            addMenuAction(submenu, "terminal.context.type_cd_path", type, QStringLiteral("cd ") + *path);
        // Revealing goes through this machine's file system and not through a shell, so it needs
        // the plain expanded path: in the quoted word the quoting characters would count as part
        // of the file name.
        if (const std::optional<QString> expanded = context.expandedPath(); expanded && QFileInfo::exists(*expanded))
            addMenuAction(submenu, "terminal.context.reveal_in_finder", MenuAction::reveal, *expanded);
        addMenuAction(submenu, "terminal.context.type_ls_path", type, QStringLiteral("ls -la ") + *path);
        addMenuAction(submenu, "terminal.context.type_stat_path", type, QStringLiteral("stat ") + *path);
        addMenuAction(submenu, "terminal.context.type_file_path", type, QStringLiteral("file ") + *path);
        if (const std::optional<QString> remove = context.removeCommand())
            addMenuAction(submenu, "terminal.context.type_rm_path", type, *remove);
    } else if (!path && context.shellSyntax == ShellSyntax::unknown) {
        // A path that only a quoted form would type, in a shell that might read any quoting
        // its own way: the submenu says why it offers nothing, rather than typing a guess.
        const std::optional<TerminalSelectionContext> named =
            TerminalSelectionContext::make(selectedText, ShellSyntax::posixAnsiC);
        // The context made for another syntax only answers whether the selection looks like a
        // path. None of its quoting reaches the menu, and the single item is disabled, so nothing
        // can be typed from it.
        if (named && named->looksLikePath())
            addSubmenu(menu, "terminal.context.path_submenu")
                ->addAction(text("terminal.context.path_shell_unknown"))
                ->setEnabled(false);
    }
    if (context.port) {
        const QString port = QString::number(*context.port);
        const QUrl local(QStringLiteral("http://127.0.0.1:") + port);
        QMenu *submenu = addSubmenu(menu, "terminal.context.port_submenu");
        addMenuAction(submenu, "terminal.context.open_localhost_port", open, local);
        addMenuAction(submenu, "terminal.context.type_port_lsof", type,
                      QStringLiteral("lsof -nP -iTCP:") + port + QStringLiteral(" -sTCP:LISTEN"));
        addMenuAction(submenu, "terminal.context.copy_localhost_url", copy, local.toString());
    }
    if (context.pid) {
        // Printed from a number, so it holds nothing a shell could read specially and needs no
        // quoting.
        const QString pid = QString::number(*context.pid);
        QMenu *submenu = addSubmenu(menu, "terminal.context.pid_submenu");
        addMenuAction(submenu, "terminal.context.type_pid_ps", type,
                      QStringLiteral("ps -p ") + pid + QStringLiteral(" -o pid,ppid,stat,etime,pcpu,pmem,command"));
        addMenuAction(submenu, "terminal.context.type_pid_lsof", type, QStringLiteral("lsof -p ") + pid);
        addMenuAction(submenu, "terminal.context.type_pid_kill", type, QStringLiteral("kill ") + pid);
        addMenuAction(submenu, "terminal.context.type_pid_kill9", type, QStringLiteral("kill -9 ") + pid);
    }
    if (context.gitHash) {
        QMenu *submenu = addSubmenu(menu, "terminal.context.git_submenu");
        addMenuAction(submenu, "terminal.context.type_git_show_stat", type,
                      QStringLiteral("git show --stat ") + *context.gitHash);
        addMenuAction(submenu, "terminal.context.type_git_show", type, QStringLiteral("git show ") + *context.gitHash);
    }
    if (context.prettyJSON) {
        QMenu *submenu = addSubmenu(menu, "terminal.context.json_submenu");
        // Offered for copying only: text spread over several lines would be refused by the check
        // in typeRepresentedCommand.
        addMenuAction(submenu, "terminal.context.copy_pretty_json", copy, *context.prettyJSON);
        // Typed without the JSON itself; jq reads that from its standard input.
        addMenuAction(submenu, "terminal.context.type_jq_command", type, QStringLiteral("jq ."));
    }
    if (const std::optional<QString> search = context.searchArgument())
        addMenuAction(menu, "terminal.context.type_rg_command", type, QStringLiteral("rg ") + *search);
    // Never left empty, since the Base64 item below is added unconditionally. The URL-encoded item
    // is dropped when encoding changes nothing, as with "abc".
    QMenu *transform = addSubmenu(menu, "terminal.context.transform_submenu");
    if (const std::optional<QString> encoded = context.urlEncodedText(); encoded && *encoded != context.trimmedText)
        addMenuAction(transform, "terminal.context.copy_url_encoded", copy, *encoded);
    if (const std::optional<QString> decoded = context.urlDecodedText())
        addMenuAction(transform, "terminal.context.copy_url_decoded", copy, *decoded);
    addMenuAction(transform, "terminal.context.copy_base64_encoded", copy, context.base64EncodedText());
    if (const std::optional<QString> decoded = context.base64DecodedText())
        addMenuAction(transform, "terminal.context.copy_base64_decoded", copy, *decoded);
}

// Works from the selection and shell at the time of the call, not from a payload. No selection, no
// context, no quoted form for this shell and an unsafe word all end in the same beep, with nothing
// typed.
void FocusableTerminalView::typeShellEscapedSelection()
{
    // The same word the menu's path items use, after a blank, for appending to the line.
    const std::optional<TerminalSelectionContext> context =
        hasSelection() ? TerminalSelectionContext::make(selectedText(), shellSyntax()) : std::nullopt;
    const std::optional<QString> path = context ? context->escapedPathArgument : std::nullopt;
    // Typed like the menu's commands: a control character would act as a key.
    if (!path || !TerminalSession::isSafeToType(*path)) {
        QApplication::beep();
        return;
    }
    typeForUser(QStringLiteral(" ") + *path);
}

void FocusableTerminalView::typeForUser(const QString &text)
{
    // The question may keep the user waiting while the tab closes, so the view is checked again
    // before it is used.
    const QPointer<FocusableTerminalView> self(this);
    // The question shows the text without its outer blanks, but what is sent keeps them: for "
    // /tmp/a" the user is asked about "/tmp/a" and the leading blank still goes out.
    if (confirmTypingForUser && !confirmTypingForUser(text.trimmed()))
        return;
    // Goes through send() and not sendTrusted(), so onSendToProcess can still turn the text away.
    if (self)
        send(text.toUtf8());
}

// Asked anew on each call and not stored, so quoting follows the shell that reads the prompt at
// that moment.
ShellSyntax FocusableTerminalView::shellSyntax() const
{
    return promptShellSyntax ? promptShellSyntax() : ShellSyntax::unknown;
}

void FocusableTerminalView::copyRepresentedText(const QVariant &payload)
{
    // A missing payload is an invalid QVariant and fails this test too, which leaves the clipboard
    // as it was.
    if (payload.typeId() != QMetaType::QString) {
        QApplication::beep();
        return;
    }
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(payload.toString());
}

void FocusableTerminalView::typeRepresentedCommand(const QVariant &payload)
{
    // A line break would run the command at once, and other control characters are keys.
    if (payload.typeId() != QMetaType::QString || !TerminalSession::isSafeToType(payload.toString())) {
        QApplication::beep();
        return;
    }
    typeForUser(payload.toString());
}

void FocusableTerminalView::openRepresentedURL(const QVariant &payload)
{
    // The type is tested first, so a wrong payload never reaches the desktop; the beep also covers
    // a desktop that could not open the address.
    if (payload.typeId() != QMetaType::QUrl || !QDesktopServices::openUrl(payload.toUrl()))
        QApplication::beep();
}

void FocusableTerminalView::revealRepresentedFile(const QVariant &payload)
{
    if (payload.typeId() != QMetaType::QString) {
        QApplication::beep();
        return;
    }
    // A relative path is resolved against this process's working directory, not the shell's.
    const QUrl file = QUrl::fromLocalFile(QFileInfo(payload.toString()).absoluteFilePath());
    // File managers that speak the freedesktop interface select the file in its folder;
    // elsewhere the folder opens.
    QDBusMessage showItems = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems expects a list of URIs and then a startup id. D-Bus matches argument types, so
    // even one file has to go in a list.
    showItems << QStringList{file.toString()} << QString();
    // Holds up the calling thread until the file manager answers, for 3 seconds at most. An error,
    // a timeout or a missing session bus gives something other than a reply message and leads to
    // the fallback.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(showItems, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    // Opens the parent folder: for /home/u/a.txt that is /home/u, and a directory /home/u/src also
    // opens /home/u, where it can be seen.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath())))
        QApplication::beep();
}
