#pragma once

#include "platform/JsonObjectMembers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class SerialQueue;

// The user-defaults store: a typed JSON file of key/value pairs. JSON keeps booleans,
// numbers, texts, arrays and dictionaries apart, which the settings' load rules rely on.
// Every assignment writes the whole file atomically, on a writer thread: the file holds the
// SSH profiles too, tens of megabytes to encode and write. Assignments that pile up while the
// file is written are written once, as the values stand after the last of them. A store made
// on a file, and waitUntilWritten(), wait for the writes before them; a store that goes away
// waits for its own. A missing file reads as empty; an unreadable one reads as empty too and
// is kept aside before it is first overwritten.
//
// Each value is kept on its own, so an assignment copies no other value. A long text in the
// file (the SSH profiles' JSON text) stays as the file holds it until it is assigned: it is
// written back as it was read, whoever reads it on the main thread has it decoded there, and
// storedValue() hands it to a worker that decodes it a piece at a time and may stop.
class UserDefaults : public QObject
{
    Q_OBJECT

    // The newest values not yet handed to the file's writer.
    struct PendingWrite;

    // The values, and the long texts still as the file holds them.
    struct Values {
        JsonObjectMembers::Map ready;
        QMap<QString, JsonObjectMembers::LongText> fileTexts;

        bool contains(const QString &key) const { return ready.contains(key) || fileTexts.contains(key); }
        // Decodes a long text.
        QJsonValue value(const QString &key) const;
        void insert(const QString &key, const QJsonValue &value);
        void remove(const QString &key);
        // Every value, once decoded.
        JsonObjectMembers::Map all() const;
    };

public:
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // The application's one store on AppPaths::defaultsFile(), made on first use. Two
    // instances on the same file would overwrite each other's keys, so everything that keeps
    // settings in the standard defaults goes through this one.
    static UserDefaults &standard();

    QString filePath() const { return m_filePath; }
    // Returns once every value assigned so far, to any store, is in its file: for whoever
    // reads a file itself.
    static void waitUntilWritten();
    // The queue every store writes its file on, in the order the values were assigned (tests
    // hold it).
    static SerialQueue &writeQueue();

    bool contains(const QString &key) const { return m_values.contains(key); }
    // The stored value, or an undefined value when the key is absent.
    QJsonValue value(const QString &key) const { return m_values.value(key); }
    // A value as a worker takes it: a long text still as the file holds it is decoded there.
    class Stored
    {
    public:
        explicit Stored(const QJsonValue &value) : m_value(value) {}
        explicit Stored(const JsonObjectMembers::LongText &text) : m_fileText(text) {}

        bool isUndefined() const { return !m_fileText && m_value.isUndefined(); }
        bool isString() const { return m_fileText || m_value.isString(); }
        // A text as UTF-8; nothing when `stop` was set meanwhile.
        std::optional<QByteArray> utf8(const std::atomic<bool> *stop = nullptr) const;

    private:
        QJsonValue m_value;
        std::optional<JsonObjectMembers::LongText> m_fileText;
    };
    Stored storedValue(const QString &key) const;
    QJsonObject values() const { return JsonObjectMembers::object(m_values.all()); }

    // Typed reads: a value is returned only when the stored value has that type.
    std::optional<bool> boolValue(const QString &key) const;
    // A stored integer, or a stored real that is integral.
    std::optional<qint64> integerValue(const QString &key) const;
    // Any stored number.
    std::optional<double> realValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // An array whose elements are all texts.
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QJsonObject> dictionaryValue(const QString &key) const;
    // A list of records kept as compact JSON array text (the form the profile lists are
    // stored in): an empty array when the key is absent, nothing when the value is not such text.
    std::optional<QJsonArray> arrayTextValue(const QString &key) const;
    // The same read of a value taken from the store (on any thread).
    static std::optional<QJsonArray> arrayFromText(const QJsonValue &stored);

    void setValue(const QString &key, const QJsonValue &value);
    void setBool(const QString &key, bool value) { setValue(key, value); }
    void setInteger(const QString &key, qint64 value) { setValue(key, value); }
    void setReal(const QString &key, double value) { setValue(key, value); }
    void setString(const QString &key, const QString &value) { setValue(key, value); }
    void setStringList(const QString &key, const QStringList &value);
    void setDictionary(const QString &key, const QJsonObject &value) { setValue(key, value); }
    void setArrayText(const QString &key, const QJsonArray &array);
    // The text setArrayText stores.
    static QString arrayText(const QJsonArray &array);
    void remove(const QString &key);

    // Keeps the value stored under `key` as "<key>.unreadable-<UTC timestamp>" and logs one
    // line, for a store that is about to overwrite a value it could not read. Returns the
    // backup key, or empty when nothing is stored under `key`.
    QString keepUnreadableValue(const QString &key);

    // One value assigned away from the main thread, for a value that takes long to make (a
    // list of thousands of records): `beginBackgroundWrite` takes the values as they stand,
    // `write` sets the value and has the file written from a worker, and
    // `finishBackgroundWrite` makes the written values the current ones. The write is
    // finished only when no value was assigned in between; otherwise nothing changes and the
    // caller writes again from a new beginning.
    class BackgroundWrite
    {
    public:
        void write(const QJsonValue &value);

    private:
        friend class UserDefaults;
        std::shared_ptr<PendingWrite> m_pending;
        QString m_filePath;
        QString m_key;
        Values m_values;
        quint64 m_generation = 0;
        bool m_writable = true;
    };
    BackgroundWrite beginBackgroundWrite(const QString &key);
    bool finishBackgroundWrite(const BackgroundWrite &write);

signals:
    void valueChanged(const QString &key);

private:
    void load();
    void save();
    // Keeps an unreadable file aside before its first overwrite; false when that failed.
    bool mayOverwrite();
    // Hands the values to the writer; values handed over before and not yet written are dropped.
    static void writeLater(const std::shared_ptr<PendingWrite> &pending, const QString &filePath,
                           const Values &values);
    static void writeFile(const QString &filePath, const QByteArray &text);

    // Shared with the writer's work.
    std::shared_ptr<PendingWrite> m_pending;
    QString m_filePath;
    Values m_values;
    bool m_fileUnreadable = false;
    // Counts the assignments, so a background write knows whether it is still the latest.
    quint64 m_generation = 0;
};
