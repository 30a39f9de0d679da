/*
 * Turns key binding text into a modifier mask and a key word and back, and decides whether two
 * bindings, or a binding and a key press, mean the same keys. Both parse and fromKey rely on
 * hasRequiredModifiers to refuse combinations that lack a needed modifier. The functions that take
 * an event have KeyMapping read its flags and key word, then run the plain-value versions.
 * Comparisons use KeyMapping::modifiersMatch instead of ==, since different modifier sets can
 * stand for one chord.
 */
#include "preferences/TerminalKeyBinding.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The modifier words in text order.
constexpr std::array<std::pair<quint64, const char *>, 4> modifierWords{{
    {TerminalKeyBinding::control, "control"},
    {TerminalKeyBinding::option, "option"},
    {TerminalKeyBinding::shift, "shift"},
    {TerminalKeyBinding::command, "command"},
}};

// Shift is left out on purpose: Shift with a letter is ordinary typing, so it cannot make a
// binding by itself.
constexpr quint64 requiredModifiers = TerminalKeyBinding::control | TerminalKeyBinding::option | TerminalKeyBinding::command;

const QString charPrefix = QStringLiteral("char:");

bool isSingleCharacter(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Counts graphemes, not code units, so a letter followed by a combining accent passes as one
    // character.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    return graphemes.toNextBoundary() == text.size();
}

bool isKeyWord(const QString &word)
{
    // The plus key needs a word of its own because "+" separates the pieces: "command+char:+"
    // would leave a bare "char:", which is refused.
    static const QSet<QString> named{QStringLiteral("left"),   QStringLiteral("right"),    QStringLiteral("up"),
                                     QStringLiteral("down"),   QStringLiteral("home"),     QStringLiteral("end"),
                                     QStringLiteral("pageup"), QStringLiteral("pagedown"), QStringLiteral("plus")};
    if (named.contains(word))
        return true;
    return word.startsWith(charPrefix) && isSingleCharacter(word.mid(charPrefix.size()));
}

bool hasRequiredModifiers(quint64 modifiers, const QString &key)
{
    return key == QLatin1String("home") || key == QLatin1String("end") || (modifiers & requiredModifiers) != 0;
}

}  // namespace

std::optional<TerminalKeyBinding> TerminalKeyBinding::parse(const QString &text)
{
    // Empty pieces are skipped, so a doubled "+" does no harm: "command++char:t" reads as
    // "command+char:t".
    const QStringList pieces = text.toLower().split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString &key = pieces.last();
    if (!isKeyWord(key))
        return std::nullopt;
    quint64 modifiers = 0;
    // Stops before the last piece, which is the key. Repeated modifier words just set the same bit
    // again.
    for (qsizetype index = 0; index + 1 < pieces.size(); ++index) {
        const auto word = std::find_if(modifierWords.cbegin(), modifierWords.cend(), [&](const auto &entry) {
            return pieces.at(index) == QLatin1String(entry.second);
        });
        if (word == modifierWords.cend())
            return std::nullopt;
        modifiers |= word->first;
    }
    // This refuses "shift+char:a" but accepts "shift+home" and a plain "end".
    if (!hasRequiredModifiers(modifiers, key))
        return std::nullopt;
    return TerminalKeyBinding{modifiers, key};
}

std::optional<TerminalKeyBinding> TerminalKeyBinding::fromKey(quint64 eventModifiers,
                                                              const std::optional<QString> &keyWord)
{
    // Masking first keeps unrelated event bits out of the stored binding, where they would upset
    // ==. The key word itself is taken as given, without the isKeyWord check that parse makes.
    const quint64 modifiers = eventModifiers & modifierMask;
    if (!keyWord || !hasRequiredModifiers(modifiers, *keyWord))
        return std::nullopt;
    return TerminalKeyBinding{modifiers, *keyWord};
}

QString TerminalKeyBinding::storageValue() const
{
    QStringList words;
    // Following the table's order makes the text canonical: "command+shift+char:p" parses and is
    // written back as "shift+command+char:p".
    for (const auto &[mask, word] : modifierWords) {
        if (modifiers & mask)
            words.append(QLatin1String(word));
    }
    words.append(key);
    return words.join(QLatin1Char('+'));
}

bool TerminalKeyBinding::isReserved() const
{
    // Built once, on the first call, and then shared by later calls.
    static const QList<TerminalKeyBinding> reserved = [] {
        QStringList texts{
            QStringLiteral("command+char:q"),        QStringLiteral("command+char:h"),
            QStringLiteral("option+command+char:h"), QStringLiteral("command+char:m"),
            QStringLiteral("command+char:,"),        QStringLiteral("command+char:n"),
            QStringLiteral("option+command+char:s"), QStringLiteral("option+command+char:o"),
            QStringLiteral("command+char:c"),        QStringLiteral("command+char:v"),
            QStringLiteral("command+char:x"),        QStringLiteral("command+char:a"),
            QStringLiteral("command+char:z"),        QStringLiteral("shift+command+char:z"),
            // The settings window's key on Linux.
            QStringLiteral("control+char:,"),
        };
        for (char digit = '1'; digit <= '9'; ++digit) {
            texts.append(QStringLiteral("command+char:") + QLatin1Char(digit));
            // Tabs by number (KeyMapping::tabNumber).
            texts.append(QStringLiteral("option+char:") + QLatin1Char(digit));
        }
        QList<TerminalKeyBinding> bindings;
        // The result is dereferenced unchecked, so each text in the list must be one that parse
        // accepts.
        for (const QString &text : texts)
            bindings.append(*parse(text));
        return bindings;
    }();
    // Compared by keys held, so another text for a reserved chord is refused as well.
    return std::any_of(reserved.cbegin(), reserved.cend(),
                       [this](const TerminalKeyBinding &binding) { return hasSameKeys(binding); });
}

bool TerminalKeyBinding::isTerminalKey() const
{
    // Ctrl with Shift is the application's own chord here; Ctrl alone is the terminal's.
    if (KeyMapping::canonicalModifiers(modifiers) != control || !key.startsWith(charPrefix) || key.size() != charPrefix.size() + 1)
        return false;
    // The length check above leaves exactly one code unit after "char:", so the last one is the
    // whole character. Named keys such as "left" have already returned false.
    const QChar c = key.back();
    // Used as a set of characters, not as a sequence; it ends with Tab, Return, Escape and Delete,
    // while letters are covered by the range test below.
    static const QString controlCodeKeys = QStringLiteral("@[\\]^_ 2345678/-?\t\r\x1b\x7f");
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || controlCodeKeys.contains(c);
}

bool TerminalKeyBinding::hasSameKeys(const TerminalKeyBinding &other) const
{
    return key == other.key && KeyMapping::modifiersMatch(modifiers, other.modifiers);
}

bool TerminalKeyBinding::sameKeys(const QString &first, const QString &second)
{
    // Without this, two unset bindings would reach the text comparison at the end and count as a
    // conflict.
    if (first.isEmpty() || second.isEmpty())
        return false;
    const std::optional<TerminalKeyBinding> a = parse(first);
    const std::optional<TerminalKeyBinding> b = parse(second);
    if (a && b)
        return a->hasSameKeys(*b);
    // Reached when at least one text does not parse. If only one of them does, the texts must
    // differ, so the answer is false.
    return first == second;
}

bool TerminalKeyBinding::matches(quint64 eventModifiers, const std::optional<QString> &keyWord) const
{
    // The key word is tested for presence before it is read, so a press without one matches
    // nothing.
    return keyWord && *keyWord == key && KeyMapping::modifiersMatch(eventModifiers & modifierMask, modifiers);
}

bool TerminalKeyBinding::matches(const QKeyEvent &event) const
{
    return matches(KeyMapping::modifierFlags(event), KeyMapping::keyWord(event));
}

std::optional<QString> TerminalKeyBinding::keyWord(const QKeyEvent &event) { return KeyMapping::keyWord(event); }

std::optional<TerminalKeyBinding> TerminalKeyBinding::fromEvent(const QKeyEvent &event)
{
    // Gives nothing for a press that has no key word or lacks a required modifier, as fromKey
    // decides.
    return fromKey(KeyMapping::modifierFlags(event), KeyMapping::keyWord(event));
}

QString TerminalKeyBinding::displayString() const { return KeyMapping::displayText(modifiers, key); }

QKeySequence TerminalKeyBinding::keySequence() const { return KeyMapping::keySequence(modifiers, key); }

QKeySequence TerminalKeyBinding::keySequence(const QString &bindingText)
{
    const std::optional<TerminalKeyBinding> binding = parse(bindingText);
    return binding ? binding->keySequence() : QKeySequence();
}

const TerminalKeyBinding &TerminalKeyBinding::defaultLineStart()
{
    // The unchecked dereference relies on the literal being valid: "left" is a named key and
    // command is a required modifier. The static object keeps the returned reference valid after
    // the call.
    static const TerminalKeyBinding binding = *parse(QStringLiteral("command+left"));
    return binding;
}

const TerminalKeyBinding &TerminalKeyBinding::defaultLineEnd()
{
    static const TerminalKeyBinding binding = *parse(QStringLiteral("command+right"));
    return binding;
}
