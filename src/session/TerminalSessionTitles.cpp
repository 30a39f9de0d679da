// Tab titles of TerminalSession.

#include "platform/L10n.h"
#include "records/TerminalLocalMachine.h"
#include "records/TerminalPathText.h"
#include "session/TerminalSession.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <unistd.h>

namespace {

// Reduces a host name to its first label in lower case, so "Studio.local" and "studio.example.org"
// both give "studio". When no label is left, the lower-cased name comes back as it was.
QString normalizedHost(const QString &name)
{
    const QString lower = name.toLower();
    const QStringList labels = QString(lower).remove(QStringLiteral(".local")).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return labels.isEmpty() ? lower : labels.first();
}

// The names of this computer, from the system's host name and the C library's.
const QSet<QString> &localHostNames()
{
    // Built on the first call and kept for the life of the process, so a later change of host name
    // is not noticed.
    static const QSet<QString> names = [] {
        QSet<QString> result;
        QStringList candidates{TerminalLocalMachine::hostName()};
        char buffer[1025] = {};
        // The zeroed buffer is offered one byte short, so the name is terminated even if the
        // system cuts it off.
        if (gethostname(buffer, sizeof(buffer) - 1) == 0)
            candidates << QString::fromUtf8(buffer, qstrnlen(buffer, sizeof(buffer)));
        for (const QString &candidate : candidates) {
            const QString name = normalizedHost(candidate);
            // An empty name must stay out: every host starts with the empty string, so
            // isLocalUserAtHost would take each host for this computer.
            if (!name.isEmpty())
                result.insert(name);
        }
        return result;
    }();
    return names;
}

}  // namespace

QString TerminalSession::defaultTitle() const { return L10n::format(QStringLiteral("tab.default_title"), m_sequence); }

QString TerminalSession::tabTitle() const
{
    // The order is the precedence: an SSH profile's name, then a remote user@host in the terminal
    // title, then the directory, then the numbered default.
    if (const SSHConnectionProfile *profile = m_launchConfiguration.sshProfile())
        return profile->displayName();
    if (const std::optional<QString> remote = userAtHost(m_title); remote && !isLocalUserAtHost(*remote))
        return *remote;
    const QString directory = directoryDisplayName();
    // "~" is what directoryDisplayName gives when no directory is known, which would not tell tabs
    // apart.
    return directory != QLatin1String("~") ? directory : defaultTitle();
}

QString TerminalSession::windowTitle() const { return RunbookSensitiveRedactor::redact(tabTitle()); }

std::optional<QString> TerminalSession::tabSubtitle() const
{
    if (std::optional<QString> subtitle = m_launchConfiguration.sshSubtitle())
        return subtitle;
    if (const std::optional<QString> remote = userAtHost(m_title); remote && !isLocalUserAtHost(*remote))
        return directoryDisplayName();
    // Here the title does not show the directory, so the subtitle does. Otherwise the title is
    // already the directory's name, and no subtitle is given.
    if (tabTitle() == defaultTitle())
        return directoryDisplayName();
    return std::nullopt;
}

QString TerminalSession::stateText() const
{
    if (!m_state.exited)
        return QStringLiteral("running");
    if (!m_state.exitStatus)
        return QStringLiteral("exited");
    return QStringLiteral("exited(%1)").arg(*m_state.exitStatus);
}

QString TerminalSession::directoryDisplayName() const
{
    if (!m_currentDirectory || m_currentDirectory->isEmpty())
        return QStringLiteral("~");
    const QString &directory = *m_currentDirectory;
    const QUrl url(directory);
    if (url.isValid() && url.scheme() == QLatin1String("file")) {
        const QString path = url.path();
        const QString last = TerminalPathText::lastPathComponent(path);
        return last.isEmpty() ? path : last;
    }
    const QString last = TerminalPathText::lastPathComponent(directory);
    return last.isEmpty() ? directory : last;
}

std::optional<QString> TerminalSession::userAtHost(const QString &text)
{
    // The user name must start the text or follow a blank, ":" or "/", and the first match wins:
    // "ssh: ana@web1:~/src" gives "ana@web1".
    static const QRegularExpression pattern(QStringLiteral("(?:^|[\\s:/])([A-Za-z0-9._-]+)@([A-Za-z0-9._-]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) + QLatin1Char('@') + match.captured(2);
}

bool TerminalSession::isLocalUserAtHost(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == text.size() - 1 || text.first(at) != TerminalLocalMachine::loginName())
        return false;
    const QString host = normalizedHost(text.mid(at + 1));
    for (const QString &name : localHostNames()) {
        // A prefix in either direction counts, so a title with the shortened host "studio" still
        // matches a computer named "studio-west".
        if (name == host || host.startsWith(name) || name.startsWith(host))
            return true;
    }
    return false;
}
