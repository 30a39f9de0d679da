// Tabs by selector, and input sent to them as the user's own typing.

#include "session/TerminalWorkspace.h"

namespace {

// A decimal position: an optional sign and digits only, within 64 bits.
std::optional<qint64> position(const QString &selector)
{
    QStringView digits = selector;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar character : digits) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = selector.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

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
    if (const std::optional<qint64> number = position(trimmed); number && *number >= 1 && *number <= m_tabs.size())
        return m_tabs.at(*number - 1);
    for (TerminalSession *tab : m_tabs) {
        if (tab->id().toString(QUuid::WithoutBraces).toUpper() == trimmed)
            return tab;
    }
    for (TerminalSession *tab : m_tabs) {
        if (tab->id().toString(QUuid::WithoutBraces).toLower().startsWith(trimmed.toLower()))
            return tab;
    }
    for (TerminalSession *tab : m_tabs) {
        const QString title = tab->title();
        const QString rawTitle = title.trimmed().isEmpty() ? tab->defaultTitle() : title;
        if (tab->tabTitle() == trimmed || rawTitle == trimmed)
            return tab;
    }
    return notFound(trimmed);
}

TerminalSession *TerminalWorkspace::sendInput(const std::optional<QString> &selector, const QByteArray &bytes,
                                              TerminalToolError *error)
{
    TerminalSession *tab = resolveTab(selector, error);
    if (!tab)
        return nullptr;
    tab->startProcessIfNeeded();
    if (!tab->isProcessRunning()) {
        if (error)
            *error = {TerminalToolError::Kind::processUnavailable, {}};
        return nullptr;
    }
    tab->controller()->sendInput(bytes);
    setSelectedID(tab->id());
    return tab;
}
