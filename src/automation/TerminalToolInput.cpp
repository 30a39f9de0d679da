/*
 * Turns the text, key name or raw bytes of an input request into the bytes to type. Key names are
 * normalized and looked up in a fixed table that is built on first use and only read afterwards.
 */
#include "automation/TerminalToolInput.h"

#include <QHash>

namespace TerminalToolInput {
namespace {

// Names must be stored as `bytes` normalizes them, lower-case and with "-"; an entry "ctrl_c"
// could never be found.
const QHash<QString, QByteArray> &table()
{
    static const QHash<QString, QByteArray> keys = [] {
        QHash<QString, QByteArray> made;
        const auto add = [&made](std::initializer_list<const char *> names, QByteArray value) {
            for (const char *name : names)
                made.insert(QString::fromLatin1(name), value);
        };
        add({"enter", "return"}, "\r");
        add({"linefeed", "newline", "lf"}, "\n");
        add({"tab"}, "\t");
        add({"escape", "esc"}, "\x1b");
        // The Backspace key of a terminal sends DEL; "delete" names that key too.
        add({"backspace", "delete"}, "\x7f");
        // A control key sends its letter's low five bits: "c" is 0x63, and 0x63 & 0x1f is 0x03.
        add({"ctrl-c", "control-c", "ctl-c", "c-c"}, "\x03");
        add({"ctrl-d", "control-d", "ctl-d", "c-d"}, "\x04");
        add({"ctrl-z", "control-z", "ctl-z", "c-z"}, "\x1a");
        add({"ctrl-l", "control-l", "ctl-l", "c-l"}, "\x0c");
        add({"up"}, "\x1b[A");
        add({"down"}, "\x1b[B");
        add({"right"}, "\x1b[C");
        add({"left"}, "\x1b[D");
        return made;
    }();
    return keys;
}

}  // namespace

std::optional<QByteArray> bytes(const QString &keyName)
{
    const QString normalized = keyName.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const auto found = table().constFind(normalized);
    if (found == table().constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QByteArray> payload(const std::optional<QString> &text, const std::optional<QString> &key,
                                  const std::optional<QByteArray> &rawBytes)
{
    if (rawBytes && !rawBytes->isEmpty())
        return rawBytes;
    // An unknown key gives nothing even when text is present, so a mistyped name is refused
    // instead of typing the text.
    if (key && !key->isEmpty())
        return bytes(*key);
    if (text)
        return text->toUtf8();
    return std::nullopt;
}

}  // namespace TerminalToolInput
