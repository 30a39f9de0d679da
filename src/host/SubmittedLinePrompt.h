#pragma once

#include <QString>

#include <optional>

// Where no shell reports come (a remote shell without integration, or one that reports only
// its context), tells from the screen whether the shell's prompt is back since the user
// submitted a line: the text before the cursor, on a later line, is the prompt that line was
// typed at. A program reading its input (`cat`, a hidden `read`, a password question) shows
// no such text, so nothing typed for the user lands in it.
class SubmittedLinePrompt
{
public:
    // A line was submitted that began on absolute screen line `line` after `prompt` (the text
    // before its first cell). The prompt is learnt only from a line typed at the shell: the
    // first typed after a prompt showed, or one typed where the prompt was back.
    void noteSubmitted(const QString &prompt, quint64 line);
    // Whether `textBeforeCursor` on absolute screen line `line` is the shell's prompt again.
    bool isPromptBack(const QString &textBeforeCursor, quint64 line) const;
    // A new login: nothing known.
    void reset();

    // The same prompt, also after a `cd` where it shows the folder: equal, or alike before and
    // after a stretch of one word that differs ("host:~> " and "host:/srv/www> ").
    static bool isSamePrompt(const QString &shown, const QString &prompt);

private:
    std::optional<QString> m_prompt;
    std::optional<quint64> m_submittedLine;
};
