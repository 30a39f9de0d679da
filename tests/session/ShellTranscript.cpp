/*
 * Turns a recorded shell session, one record per line, into typed records, swaps its nonce and
 * measures its output. Payloads are base64, so a newline inside one cannot split a record.
 */
#include "ShellTranscript.h"

#include "TestEnvironment.h"

#include <QFile>

ShellTranscript ShellTranscript::load(const QString &name)
{
    ShellTranscript transcript;
    QFile file(TestEnvironment::sourcePath(QStringLiteral("tests/session/fixtures/") + name + QStringLiteral(".transcript")));
    if (!file.open(QIODevice::ReadOnly))
        return transcript;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The line "in 1 bHM=" gives the input "ls" with echo on. A line with another tag or field
        // count is skipped.
        if (fields.value(0) == "in" && fields.size() == 3)
            transcript.records.append({Record::Kind::input, QByteArray::fromBase64(fields.at(2)), fields.at(1) == "1"});
        else if (fields.value(0) == "out" && fields.size() == 2)
            transcript.records.append({Record::Kind::output, QByteArray::fromBase64(fields.at(1)), true});
        else if (fields.value(0) == "exit" && fields.size() == 2)
            transcript.exitStatus = fields.at(1).toInt();
    }
    return transcript;
}

ShellTranscript ShellTranscript::withNonce(const QByteArray &nonce) const
{
    ShellTranscript copy = *this;
    for (Record &record : copy.records) {
        if (record.kind == Record::Kind::output)
            record.bytes.replace(recordedNonce, nonce);
    }
    return copy;
}

qsizetype ShellTranscript::longestOutputRun() const
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const Record &record : records) {
        // An input resets the run: outputs of 3 and 4 bytes, an input, then 5 bytes give 7.
        run = record.kind == Record::Kind::output ? run + record.bytes.size() : 0;
        longest = std::max(longest, run);
    }
    return longest;
}
