#include "host/ZModemRemoteDrain.h"

namespace {

// Blanks a prompt may end in beyond those the screen kept of it.
constexpr qsizetype promptSlack = 16;

qsizetype endWithoutBlanks(QByteArrayView text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == ' ')
        --end;
    return end;
}

}  // namespace

ZModemRemoteDrain::ZModemRemoteDrain(QByteArray prompt)
    : m_prompt(prompt.first(endWithoutBlanks(prompt)))
{
}

std::optional<QByteArray> ZModemRemoteDrain::take(QByteArrayView chunk)
{
    if (const qsizetype escape = chunk.indexOf('\x1b'); escape >= 0)
        return chunk.sliced(escape).toByteArray();
    if (!m_prompt.isEmpty()) {
        m_tail.append(chunk.last(std::min(chunk.size(), m_prompt.size() + promptSlack)));
        m_tail.remove(0, std::max<qsizetype>(0, m_tail.size() - m_prompt.size() - promptSlack));
    }
    return std::nullopt;
}

std::optional<QByteArray> ZModemRemoteDrain::promptAtEnd() const
{
    if (m_prompt.isEmpty())
        return std::nullopt;
    const qsizetype end = endWithoutBlanks(m_tail);
    if (!QByteArrayView(m_tail).first(end).endsWith(m_prompt))
        return std::nullopt;
    return m_tail.sliced(end - m_prompt.size());
}
