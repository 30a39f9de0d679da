#pragma once

#include <QString>

#include <optional>

// One key combination that triggers an action, stored and compared as canonical text: the
// modifier words in the order control, option, shift, command, then a lower-case key word,
// joined by "+" ("shift+command+char:p"). The key word is a named key ("left", "right", "up",
// "down", "home", "end", "pageup", "pagedown", "plus") or "char:" and one character.
//
// Every binding has control, option or command, unless its key is Home or End.
struct TerminalKeyBinding {
    // Modifier bits, as stored bindings and key events carry them.
    static constexpr quint64 control = 0x40000;
    static constexpr quint64 option = 0x80000;
    static constexpr quint64 shift = 0x20000;
    static constexpr quint64 command = 0x100000;
    static constexpr quint64 modifierMask = control | option | shift | command;

    quint64 modifiers = 0;
    QString key;

    // Reads the text form: modifier words in any order and letter case; unknown words, blanks
    // around a "+", a key that is no key word, or a missing required modifier give nothing.
    static std::optional<TerminalKeyBinding> parse(const QString &text);
    // A binding from a key event's modifiers (other bits ignored) and key word, or nothing
    // when there is no key word or a required modifier is missing.
    static std::optional<TerminalKeyBinding> fromKey(quint64 eventModifiers, const std::optional<QString> &keyWord);

    QString storageValue() const;
    // Whether the recorder refuses the binding (quit, hide, copy, paste, Cmd+1...9 and the like).
    bool isReserved() const;
    // Exact match of the event's modifiers (under the mask) and key word.
    bool matches(quint64 eventModifiers, const std::optional<QString> &keyWord) const;

    static const TerminalKeyBinding &defaultLineStart();
    static const TerminalKeyBinding &defaultLineEnd();

    bool operator==(const TerminalKeyBinding &other) const = default;
};
