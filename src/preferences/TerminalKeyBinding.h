#pragma once

#include "platform/KeyMapping.h"

#include <QKeySequence>
#include <QString>

#include <optional>

class QKeyEvent;

// One key combination that triggers an action, stored and compared as canonical text: the
// modifier words in the order control, option, shift, command, then a lower-case key word,
// joined by "+" ("shift+command+char:p"). The key word is a named key ("left", "right", "up",
// "down", "home", "end", "pageup", "pagedown", "plus") or "char:" and one character.
//
// Every binding has control, option or command, unless its key is Home or End. How Linux
// keys map onto the modifiers and key words (command is Ctrl+Shift) is KeyMapping's.
struct TerminalKeyBinding {
    static constexpr quint64 control = KeyMapping::controlFlag;
    static constexpr quint64 option = KeyMapping::optionFlag;
    static constexpr quint64 shift = KeyMapping::shiftFlag;
    static constexpr quint64 command = KeyMapping::commandFlag;
    static constexpr quint64 modifierMask = KeyMapping::bindingMask;

    quint64 modifiers = 0;
    QString key;

    // Reads the text form: modifier words in any order and letter case; unknown words, blanks
    // around a "+", a key that is no key word, or a missing required modifier give nothing.
    static std::optional<TerminalKeyBinding> parse(const QString &text);
    // A binding from a key event's modifiers (other bits ignored) and key word, or nothing
    // when there is no key word or a required modifier is missing.
    static std::optional<TerminalKeyBinding> fromKey(quint64 eventModifiers, const std::optional<QString> &keyWord);

    // The key word of a key press, and the binding it makes.
    static std::optional<QString> keyWord(const QKeyEvent &event);
    static std::optional<TerminalKeyBinding> fromEvent(const QKeyEvent &event);

    QString storageValue() const;
    // How people read it: "Ctrl+Shift+T", "Alt+Home".
    QString displayString() const;
    // The binding as a menu or button shortcut; empty when its key has nothing to press.
    QKeySequence keySequence() const;
    // The shortcut of a binding text; empty for an empty or unparsable text.
    static QKeySequence keySequence(const QString &bindingText);
    // Whether the recorder refuses the binding: the keys of quit, hide, copy, paste, settings,
    // the tab numbers (Alt+1...9 here, Cmd+1...9 where command is its own key) and the like.
    bool isReserved() const;
    // Whether programs in a tab read these keys, so no app action may take them: Ctrl alone
    // with a letter or another key it turns into a control code ([ \ ] Space, 2 to 8, - / ...),
    // and Ctrl with Tab, Return, Escape or Backspace.
    bool isTerminalKey() const;
    // Whether both are pressed with the same keys: the same key word and the same modifier keys
    // held. Several texts name one chord here ("command+char:p" and "shift+command+char:p" are
    // both Ctrl+Shift+P), so bindings are compared this way, never by their texts.
    bool hasSameKeys(const TerminalKeyBinding &other) const;
    // The same for binding texts: an empty text shares keys with nothing, and a text that
    // does not parse only with the very same text.
    static bool sameKeys(const QString &first, const QString &second);
    // Whether a key press with these modifiers and key word is this binding: the same key
    // word and the same modifier keys held (Ctrl+Shift matches command with or without shift).
    bool matches(quint64 eventModifiers, const std::optional<QString> &keyWord) const;
    bool matches(const QKeyEvent &event) const;

    static const TerminalKeyBinding &defaultLineStart();
    static const TerminalKeyBinding &defaultLineEnd();

    bool operator==(const TerminalKeyBinding &other) const = default;
};
