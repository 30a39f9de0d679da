// The shortcut file and the JSON editor's text: the input is both. Every shortcut read back must
// survive its own JSON form, and bytes that are valid UTF-8 (what the keyboard and pastes send)
// their escaped text form; a broken sequence is shown as U+FFFD by design.
#include "FuzzEnvironment.h"

#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutTextCodec.h"

#include <QDir>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    TerminalShortcutStore::setDirectoryOverride(FuzzEnvironment::home() + QStringLiteral("/shortcuts"));
    return 0;
}

namespace {

void checkTextForm(const QByteArray &bytes, const char *what)
{
    if (QString::fromUtf8(bytes).toUtf8() != bytes)
        return;
    if (TerminalShortcutTextCodec::decode(TerminalShortcutTextCodec::encode(bytes)) != bytes)
        FuzzEnvironment::fail(what);
}

void checkShortcuts(const QList<TerminalShortcut> &shortcuts)
{
    for (const TerminalShortcut &shortcut : shortcuts) {
        FuzzEnvironment::checkRoundTrip(shortcut, "shortcut round trip");
        for (const TerminalShortcutEvent &event : shortcut.events)
            checkTextForm(event.bytes, "step bytes text round trip");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzEnvironment::bytes(data, size);
    checkTextForm(bytes, "bytes text round trip");

    FuzzEnvironment::writeFile(TerminalShortcutStore::filePath(), bytes);
    checkShortcuts(TerminalShortcutStore::load().shortcuts);
    // A damaged file is kept aside beside the new one: start every input from an empty folder.
    QDir(TerminalShortcutStore::effectiveDirectoryPath()).removeRecursively();

    const QString text = QString::fromUtf8(bytes);
    (void)TerminalShortcutTextCodec::decode(text);
    if (const std::optional<QList<TerminalShortcut>> decoded = TerminalShortcutStore::decodeJSONText(text))
        checkShortcuts(*decoded);
    (void)TerminalShortcutStore::protectedInputsInJSONText(text);
    return 0;
}
