// The risk rating of any command line a user or a program may type, and the command lines a
// shell would run from any pasted text.
#include "FuzzEnvironment.h"

#include "records/TerminalCommandLines.h"
#include "records/TerminalCommandRiskAnalyzer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(FuzzEnvironment::bytes(data, size));
    (void)TerminalCommandRiskAnalyzer::analyze(text);
    (void)TerminalCommandLines::split(text);
    return 0;
}
