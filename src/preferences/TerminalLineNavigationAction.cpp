/*
 * Turns a key press into a line-start or line-end action by comparing it with two binding texts,
 * and gives the byte that each action sends. The key event overload reduces the event to modifier
 * flags and an optional key word, then hands over to the other overload. That one parses the
 * binding texts afresh on each call, so no parsed binding is kept between calls.
 */
#include "preferences/TerminalLineNavigationAction.h"

#include "preferences/TerminalKeyBinding.h"

#include <QKeyEvent>

QByteArray inputBytes(TerminalLineNavigationAction action)
{
    return action == TerminalLineNavigationAction::lineStart ? QByteArray("\x01", 1) : QByteArray("\x05", 1);
}

std::optional<TerminalLineNavigationAction> matchingLineNavigation(quint64 eventModifiers,
                                                                    const std::optional<QString> &keyWord,
                                                                    const QString &lineStartBinding,
                                                                    const QString &lineEndBinding)
{
    const std::optional<TerminalKeyBinding> start = TerminalKeyBinding::parse(lineStartBinding);
    // When both texts describe the same keys, this return makes line end unreachable for that
    // press.
    if (start && start->matches(eventModifiers, keyWord))
        return TerminalLineNavigationAction::lineStart;
    const std::optional<TerminalKeyBinding> end = TerminalKeyBinding::parse(lineEndBinding);
    if (end && end->matches(eventModifiers, keyWord))
        return TerminalLineNavigationAction::lineEnd;
    return std::nullopt;
}

std::optional<TerminalLineNavigationAction> matchingLineNavigation(const QKeyEvent &event,
                                                                    const QString &lineStartBinding,
                                                                    const QString &lineEndBinding)
{
    return matchingLineNavigation(KeyMapping::modifierFlags(event), KeyMapping::keyWord(event), lineStartBinding,
                                  lineEndBinding);
}
