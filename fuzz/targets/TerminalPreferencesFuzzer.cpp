// The settings loaded from a damaged or hand-edited user defaults file: the input is the
// whole "defaults.json". Every setting must come out inside its bounds.
#include "FuzzEnvironment.h"

#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzEnvironment::writeFile(FuzzEnvironment::defaultsPath(), FuzzEnvironment::bytes(data, size));
    UserDefaults defaults(FuzzEnvironment::defaultsPath());
    TerminalPreferences preferences(defaults);
    const qint64 scrollback = preferences.scrollbackLines();
    if (scrollback != TerminalPreferences::clampedScrollbackLines(scrollback))
        FuzzEnvironment::fail("scrollback length inside its bounds");
    return 0;
}
