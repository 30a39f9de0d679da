// A second process for the store tests: it reads the files the test process wrote, or plays a
// short session that changes the stores and quits before any debounced save is due. It shares
// the test's temporary home through the environment it inherits.

#include "intelligence/LearnedCommandIndex.h"
#include "intelligence/LearnedCommandStore.h"
#include "intelligence/PersistentCommandStatsStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/DebouncedSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {

void print(const QJsonValue &value)
{
    const QByteArray text = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

TerminalCommandBlock finishedBlock(const QString &command, const QDateTime &now)
{
    TerminalCommandBlock block;
    block.command = command;
    block.startedAt = now.addSecs(-1);
    block.endedAt = now;
    block.exitCode = 0;
    block.commandStartSource = TerminalCommandStartSource::shellIntegration;
    block.completionSource = TerminalCommandCompletionSource::shellIntegration;
    return block;
}

int learnedLoad()
{
    QJsonArray records;
    for (const LearnedCommandRecord &record : LearnedCommandStore::load())
        records.append(record.toJson());
    print(records);
    return 0;
}

// Learns each command once, as a workspace does, and quits at once: only the flush at quit can
// have written them.
int learnedQuit(QCoreApplication &application, const QStringList &commands)
{
    LearnedCommandIndex index(LearnedCommandStore::load());
    DebouncedSave save(LearnedCommandStore::saveDelay, LearnedCommandStore::saveQueue(),
                       [&index] { LearnedCommandStore::save(index.rankedRecords()); });
    TerminalExecutionContext context;
    context.targetName = QStringLiteral("Default");
    context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
    context.workingDirectory = QDir::homePath();
    context.confidence = TerminalExecutionContextConfidence::observed;
    context.capturedAt = QDateTime::currentDateTimeUtc();
    for (const QString &command : commands) {
        if (index.observe(finishedBlock(command, context.capturedAt), context, context.capturedAt))
            save.schedule();
    }
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}

int quickPathsLoad()
{
    QJsonArray records;
    for (const TerminalQuickPathRecord &record : TerminalQuickPathStore::load())
        records.append(record.toJson());
    print(records);
    return 0;
}

// Visits each folder in turn, as a workspace does when a tab changes directory, and quits at once.
int quickPathsQuit(QCoreApplication &application, const QStringList &folders)
{
    QList<TerminalQuickPathRecord> records = TerminalQuickPathStore::load();
    DebouncedSave save(TerminalQuickPathStore::saveDelay, TerminalQuickPathStore::saveQueue(),
                       [&records] { TerminalQuickPathStore::save(records); });
    QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &folder : folders) {
        now = now.addSecs(1);
        records = TerminalQuickPathStore::recordVisit(folder, records, now);
        save.schedule();
    }
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}

// Today's statistics as a fresh store sees them at the given local moment.
int statsToday(const QStringList &arguments)
{
    const QDateTime now = QDateTime::fromString(arguments.value(0), Qt::ISODateWithMs);
    const PersistentCommandStatsStore store([now] { return now; });
    print(store.today().toJson());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("learned-load"))
        return learnedLoad();
    if (command == QLatin1String("learned-quit"))
        return learnedQuit(application, arguments);
    if (command == QLatin1String("quick-paths-load"))
        return quickPathsLoad();
    if (command == QLatin1String("quick-paths-quit"))
        return quickPathsQuit(application, arguments);
    if (command == QLatin1String("stats-today"))
        return statsToday(arguments);
    std::fprintf(stderr, "unknown probe command\n");
    return 2;
}
