// The local service scanner's readers of lsof's field output: the listening sockets, the
// working directories and the field unescaping. Input: the output as lsof would print it.
#include "FuzzEnvironment.h"

#include "sidebar/LocalServiceScanner.h"

#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters, so the parsers see text for
    // any input.
    const QString text = QString::fromUtf8(FuzzEnvironment::bytes(data, size));
    const QList<LocalListeningPort> ports = LocalServiceScanner::parseListeningPorts(text);
    QSet<QString> ids;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const LocalListeningPort &port = ports[i];
        if (port.port < 1 || port.port > 65535)
            FuzzEnvironment::fail("ports between 1 and 65535");
        if (port.protocolName.isEmpty() || port.endpoint.isEmpty())
            FuzzEnvironment::fail("a protocol and an endpoint for every entry");
        // Tested before the insert below, otherwise each entry would find its own id.
        if (ids.contains(port.id()))
            FuzzEnvironment::fail("no entry twice");
        ids.insert(port.id());
        // Equal neighbours are allowed, since one port can be listed under several ids: 80, 80,
        // 443 passes, while 443, 80 fails. The first entry has nothing before it to compare with.
        if (i > 0 && ports[i - 1].port > port.port)
            FuzzEnvironment::fail("sorted by port");
        if (!port.url())
            FuzzEnvironment::fail("every port has an address");
        (void)port.matchesSearch(port.command);
    }
    // The same text goes to the second reader, whatever the first one made of it.
    for (const QString &directory : LocalServiceScanner::parseWorkingDirectories(text))
        if (directory.isEmpty())
            FuzzEnvironment::fail("no empty working directory");
    (void)LocalServiceScanner::unescapeField(text);
    return 0;
}
