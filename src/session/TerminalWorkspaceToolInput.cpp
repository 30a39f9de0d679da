// Tabs by selector and what automation does with them: input typed as the user's own,
// shortcuts played, and the tabs as the tool state publishes them.

#include "session/TerminalWorkspace.h"

#include "platform/DecimalInteger.h"

TerminalSession *TerminalWorkspace::resolveTab(const std::optional<QString> &selector, TerminalToolError *error) const
{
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
    // The window's tabs, then the detached ones, numbered as the tool state lists them.
    const QList<TerminalSession *> tabs = m_tabs + detachedTabs();
    if (const std::optional<qint64> number = DecimalInteger::parse(trimmed); number && *number >= 1 && *number <= tabs.size())
        return tabs.at(*number - 1);
    for (TerminalSession *tab : tabs) {
        if (tab->id().toString(QUuid::WithoutBraces).toUpper() == trimmed)
            return tab;
    }
    // The rules below can match several tabs; a selector that does is refused rather than
    // sending anything to whichever tab comes first.
    const auto single = [&](const std::function<bool(const TerminalSession *)> &matches) -> std::optional<TerminalSession *> {
        TerminalSession *found = nullptr;
        for (TerminalSession *tab : tabs) {
            if (!matches(tab))
                continue;
            if (found) {
                if (error)
                    *error = {TerminalToolError::Kind::ambiguousTab, trimmed};
                return nullptr;
            }
            found = tab;
        }
        return found ? std::optional(found) : std::nullopt;
    };
    const QString lowerSelector = trimmed.toLower();
    if (const auto byPrefix = single([&](const TerminalSession *tab) {
            return tab->id().toString(QUuid::WithoutBraces).toLower().startsWith(lowerSelector);
        }))
        return *byPrefix;
    if (const auto byTitle = single([&](const TerminalSession *tab) {
            const QString title = tab->title();
            const QString rawTitle = title.trimmed().isEmpty() ? tab->defaultTitle() : title;
            return tab->tabTitle() == trimmed || rawTitle == trimmed;
        }))
        return *byTitle;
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
    if (!host->sendInputChecked(bytes, error) || !guard)
        return nullptr;
    showToolTab(tab);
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
