#include "host/SubmittedLinePrompt.h"

#include <algorithm>

namespace {

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

}  // namespace

void SubmittedLinePrompt::noteSubmitted(const QString &prompt, quint64 line)
{
    const QString shown = withoutTrailingBlanks(prompt);
    if ((!m_prompt || isPromptBack(prompt, line)) && !shown.trimmed().isEmpty())
        m_prompt = shown;
    m_submittedLine = line;
}

bool SubmittedLinePrompt::isPromptBack(const QString &textBeforeCursor, quint64 line) const
{
    // On the submitted line itself the echo of its end may not have come yet.
    return m_prompt && m_submittedLine && line > *m_submittedLine
           && isSamePrompt(withoutTrailingBlanks(textBeforeCursor), *m_prompt);
}

void SubmittedLinePrompt::reset()
{
    m_prompt.reset();
    m_submittedLine.reset();
}

bool SubmittedLinePrompt::isSamePrompt(const QString &shown, const QString &prompt)
{
    const QString a = withoutTrailingBlanks(shown);
    const QString b = withoutTrailingBlanks(prompt);
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // note: prompt-folder. The part that differs is one word between a common start and a
    // common end of at least one mark each: a REPL's ">>> " or "> " shares no start with a
    // shell prompt, and text a program prints has no reason to share both.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype start = 0;
    while (start < shorter && a.at(start) == b.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && a.at(a.size() - 1 - end) == b.at(b.size() - 1 - end))
        ++end;
    if (start == 0 || end == 0)
        return false;
    const auto oneWord = [](QStringView middle) {
        return std::none_of(middle.begin(), middle.end(), [](QChar c) { return c.isSpace(); });
    };
    return oneWord(QStringView(a).sliced(start, a.size() - start - end))
           && oneWord(QStringView(b).sliced(start, b.size() - start - end));
}
