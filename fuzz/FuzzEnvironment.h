#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// What the fuzz targets share: a private home (HOME and the XDG folders point into a
// temporary folder, so stores read and write there and nothing of the user's is touched), an
// application object for the code that needs one, quiet logs (a store that logs each damaged
// file would print for nearly every input), and the checks that end a run as a finding.
namespace FuzzEnvironment {

void prepare();
// The home prepared for this process.
QString home();
// Replaces the file with `bytes`, making its folders first.
void writeFile(const QString &path, const QByteArray &bytes);
// The user defaults file of the prepared home.
QString defaultsPath();
// Makes the user defaults file hold one stored value: `key`, with `value` read as UTF-8 as
// its text (how the stores keep their records).
void writeStoredValue(const char *key, const QByteArray &value);

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A record read from a store must come back unchanged from its own JSON form: otherwise
// the next save would change what the user stored.
template <typename Record>
void checkRoundTrip(const Record &record, const char *what)
{
    const std::optional<Record> again = Record::fromJson(record.toJson());
    if (!again || !(*again == record)) {
        std::fprintf(stderr, "%s\n", QJsonDocument(record.toJson()).toJson().constData());
        fail(what);
    }
}

}  // namespace FuzzEnvironment
