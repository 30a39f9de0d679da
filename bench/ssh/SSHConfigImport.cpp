// How long importing ~/.ssh/config takes as it grows: 5 000 to 40 000 hosts, each in its own
// block, behind a few wildcard blocks. The work has to grow in proportion to the hosts (twice
// the hosts, about twice the time); it runs off the main thread, but a user waits for it.
// Then 50 000 hosts behind 4 to 64 wildcard blocks: each block adds about as much as the
// matching of every host against it costs, and all of them import.

#include "ssh/OpenSSHConfigImporter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray configuration(int hosts, int wildcardBlocks = 8)
{
    QByteArray text = "Host *\n  ServerAliveInterval 30\n";
    for (int i = 0; i < hosts; ++i)
        text += "Host h" + QByteArray::number(i) + "\n  HostName 10." + QByteArray::number(i / 65536) + "."
                + QByteArray::number((i / 256) % 256) + "." + QByteArray::number(i % 256)
                + "\n  User ops\n  IdentityFile ~/.ssh/id_%h\n";
    for (int i = 0; i < wildcardBlocks; ++i)
        text += "Host *.zone" + QByteArray::number(i) + "\n  User zone\n";
    return text;
}

void importConfiguration(benchmark::State &state, int hosts, int wildcardBlocks = 8)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration(hosts, wildcardBlocks)) < 0) {
        state.SkipWithError("cannot write the configuration");
        return;
    }
    file.close();
    for (auto _ : state) {
        const auto result = OpenSSHConfigImporter::importProfiles(path);
        if (!result || result->profiles.size() != hosts)
            state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(result);
    }
}

void importHosts(benchmark::State &state)
{
    importConfiguration(state, int(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(importHosts)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void importHostsBehindWildcardBlocks(benchmark::State &state)
{
    importConfiguration(state, 50000, int(state.range(0)));
}
BENCHMARK(importHostsBehindWildcardBlocks)->Arg(4)->Arg(20)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
