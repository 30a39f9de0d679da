// A request file of an outside tool, as the tool bridge takes it from its requests folder:
// the input is the file's bytes. The file is read, removed and answered exactly once, the
// answer lands in the responses folder and nowhere else, and nothing is carried out (no
// workspace is attached, so even a request that decodes is refused).
#include "FuzzEnvironment.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolBridge.h"
#include "automation/TerminalToolInput.h"
#include "automation/TerminalToolPaths.h"
#include "automation/TerminalToolRequest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

QStringList entries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    TerminalToolPaths::prepareDirectories();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzEnvironment::bytes(data, size);
    QString error;
    const std::optional<TerminalToolRequest> request = TerminalToolRequest::decode(bytes, &error);
    if (!request && error.isEmpty())
        FuzzEnvironment::fail("a refused request says why");
    if (request) {
        TerminalToolInput::payload(request->text, request->key, request->bytes);
        if (TerminalToolBridge::isPlainResponseName(request->id)
            && (request->id.contains(QLatin1Char('/')) || request->id == QLatin1String("..")))
            FuzzEnvironment::fail("an answer's name never leaves its folder");
    }

    QDir(TerminalToolPaths::responsesPath()).removeRecursively();
    QFile::remove(TerminalToolAccess::auditLogPath());
    TerminalToolPaths::prepareDirectories();
    FuzzEnvironment::writeFile(TerminalToolPaths::requestsPath() + QStringLiteral("/fuzzed.json"), bytes);
    TerminalToolBridge bridge;
    bridge.start(nullptr);
    if (bridge.processRequests() != 1)
        FuzzEnvironment::fail("the request file is taken");
    if (!entries(TerminalToolPaths::requestsPath()).isEmpty())
        FuzzEnvironment::fail("a taken request is removed");
    const QStringList answers = entries(TerminalToolPaths::responsesPath());
    const QString expected =
        (request && TerminalToolBridge::isPlainResponseName(request->id) ? request->id : QStringLiteral("fuzzed"))
        + QStringLiteral(".json");
    if (answers != QStringList{expected})
        FuzzEnvironment::fail("one answer, named after the request");
    QFile answerFile(TerminalToolPaths::responsesPath() + QLatin1Char('/') + expected);
    if (!answerFile.open(QIODevice::ReadOnly))
        FuzzEnvironment::fail("the answer can be read");
    const QJsonObject answer = QJsonDocument::fromJson(answerFile.readAll()).object();
    if (answer.value(QStringLiteral("ok")).toBool(true) || answer.value(QStringLiteral("error")).toString().isEmpty())
        FuzzEnvironment::fail("nothing runs without a workspace");
    if (entries(TerminalToolPaths::rootPath()) != QStringList{"access-audit.jsonl", "requests", "responses"}
        && entries(TerminalToolPaths::rootPath()) != QStringList{"requests", "responses"})
        FuzzEnvironment::fail("nothing else is written");
    return 0;
}
