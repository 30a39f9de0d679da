// The risk rating of any command line a user or a program may type.
#include "FuzzEnvironment.h"

#include "records/TerminalCommandRiskAnalyzer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)TerminalCommandRiskAnalyzer::analyze(QString::fromUtf8(FuzzEnvironment::bytes(data, size)));
    return 0;
}
