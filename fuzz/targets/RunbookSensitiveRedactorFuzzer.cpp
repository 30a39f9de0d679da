// The redactor on any text: it must finish (in time growing with the text) and never leave
// a text it calls sensitive unchanged.
#include "FuzzEnvironment.h"

#include "text/RunbookSensitiveRedactor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(FuzzEnvironment::bytes(data, size));
    const QString redacted = RunbookSensitiveRedactor::redact(text);
    if (RunbookSensitiveRedactor::containsSensitiveData(text) != (redacted != text))
        FuzzEnvironment::fail("containsSensitiveData agrees with redact");
    return 0;
}
