// Tabs by selector and what automation does with them: input typed as the user's own,
// shortcuts played, and the tabs as the tool state publishes them.

#include "session/TerminalWorkspace.h"

#include "platform/DecimalInteger.h"

#include <algorithm>


TerminalSession *TerminalWorkspace::resolveTab(const std::optional<QString> &selector, TerminalToolError *error) const
{
    // The command-line client resolves a selector against the published tabs by the same rule
    // (see the README): what it reads and what the app writes to are one tab.
    const QString trimmed = selector.value_or(QString()).trimmed();
    const auto notFound = [error](const QString &text) -> TerminalSession * {
        if (error)
            *error = {TerminalToolError::Kind::tabNotFound, text};
        return nullptr;
    };
    if (trimmed.isEmpty() || trimmed == u"selected") {
        TerminalSession *selected = selectedSession();
        return selected ? selected : notFound(QStringLiteral("selected"));
    }
    // The window's tabs, then the detached ones, numbered as the tool state lists them. A whole
    // number is a position, never the start of an identifier: "9" with three tabs is no tab.
    const QList<TerminalSession *> tabs = m_tabs + detachedTabs();
    const QStringView digits = QStringView(trimmed).mid(trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? 1 : 0);
    if (!digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        const std::optional<qint64> number = DecimalInteger::parse(trimmed);
        return number && *number >= 1 && *number <= tabs.size() ? tabs.at(*number - 1) : notFound(trimmed);
    }
    const auto identifier = [](const TerminalSession *tab) { return tab->id().toString(QUuid::WithoutBraces).toLower(); };
    const QString lowerSelector = trimmed.toLower();
    for (TerminalSession *tab : tabs) {
        if (identifier(tab) == lowerSelector)
            return tab;
    }
    // The rules below can match several tabs; a selector that does is refused rather than
    // sending anything to whichever tab comes first.
    bool ambiguous = false;
    const auto single = [&](const std::function<bool(const TerminalSession *)> &matches) -> TerminalSession * {
        TerminalSession *found = nullptr;
        for (TerminalSession *tab : tabs) {
            if (!matches(tab))
                continue;
            if (found) {
                ambiguous = true;
                return nullptr;
            }
            found = tab;
        }
        return found;
    };
    TerminalSession *found = single([&](const TerminalSession *tab) { return tab->tabTitle() == trimmed; });
    if (!found && !ambiguous)
        found = single([&](const TerminalSession *tab) { return identifier(tab).startsWith(lowerSelector); });
    if (found)
        return found;
    if (ambiguous) {
        if (error)
            *error = {TerminalToolError::Kind::ambiguousTab, trimmed};
        return nullptr;
    }
    return notFound(trimmed);
}

void TerminalWorkspace::showToolTab(TerminalSession *tab)
{
    if (isDetached(tab))
        emit detachedTabShowRequested(tab);
    else
        setSelectedID(tab->id());
}

TerminalSession *TerminalWorkspace::sendInput(const std::optional<QString> &selector, const QByteArray &bytes,
                                              TerminalToolError *error)
{
    TerminalSession *tab = resolveTab(selector, error);
    if (!tab)
        return nullptr;
    tab->startProcessIfNeeded();
    TerminalHostControlling *host = tab->controller();
    if (!host) {
        if (error)
            *error = {TerminalToolError::Kind::processUnavailable, {}};
        return nullptr;
    }
    // The host may ask the user about the input (a dangerous command): the tab can close
    // meanwhile.
    const QPointer<TerminalSession> guard(tab);
    // Written to its tab as it stands: the user's keyboard stays where the user left it.
    if (!host->sendInputChecked(bytes, error) || !guard)
        return nullptr;
    return tab;
}

TerminalSession *TerminalWorkspace::playShortcutOnTab(const TerminalShortcut &shortcut,
                                                      const std::optional<QString> &selector, TerminalToolError *error)
{
    TerminalSession *tab = resolveTab(selector, error);
    if (!tab)
        return nullptr;
    tab->startProcessIfNeeded();
    showToolTab(tab);
    tab->playShortcut(shortcut);
    emit shortcutActivityChanged();
    return tab;
}

QList<TerminalToolTabSnapshot> TerminalWorkspace::toolTabSnapshots(qsizetype historyLimit)
{
    // A detached tab is still listed, after the window's own, as scripting lists it.
    const QList<TerminalSession *> listed = m_tabs + detachedTabs();
    QList<TerminalToolTabSnapshot> snapshots;
    snapshots.reserve(listed.size());
    const TerminalSession *selected = selectedSession();
    for (qsizetype i = 0; i < listed.size(); ++i) {
        TerminalSession *tab = listed.at(i);
        const bool isSelected = tab == selected;
        if (TerminalHostControlling *host = tab->controller())
            snapshots.append(host->toolTabSnapshot(i + 1, isSelected, historyLimit));
        else
            snapshots.append(TerminalToolTabSnapshot::make(tab, i + 1, isSelected, {}, historyLimit));
    }
    return snapshots;
}
