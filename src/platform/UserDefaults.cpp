/*
 * Keeps settings in memory by key and writes the whole set to one file on a shared background
 * queue. Loading splits the file into ready values and long texts left undecoded, and lookups try
 * the long texts first. A change updates memory, queues a write and then emits valueChanged;
 * changes made while a write still waits are merged into it. A BackgroundWrite does the same work
 * on a copy in three steps (begin, write, finish), and the store adopts the copy only if nothing
 * else changed meanwhile.
 */
#include "platform/UserDefaults.h"

#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/JsonRecordReader.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/StoredFileContents.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <mutex>
#include <utility>

namespace {
const QString product = QStringLiteral("Tidewell");
const QString subject = QStringLiteral("defaults");
// Far above what the settings and the SSH profiles an import may bring take; a larger file
// is refused unread (and kept aside before it is first overwritten).
constexpr qint64 maximumFileBytes = 64 * 1024 * 1024;

// One writer for every store, so the writes to a file land in the order they were made, and a
// store made on a file reads it after them. Null once the application has ended: its writer
// wrote everything handed to it before it ended.
SerialQueue *writer()
{
    return SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".defaults.save"));
}

}  // namespace

// Shared between a store and its queued writes, so it lives as long as either needs it. The mutex
// guards `values`, which is set exactly while a write has been queued and has not yet taken them.
struct UserDefaults::PendingWrite {
    std::mutex mutex;
    std::optional<Values> values;
    // The values last written and their object, kept by the writer alone, and the characters
    // of the texts the object no longer holds but still keeps.
    JsonObjectMembers::Map written;
    QJsonObject writtenObject;
    qsizetype writtenObjectLeftBehind = 0;
};

// A missing key gives Undefined, which differs from a stored null.
QJsonValue UserDefaults::Values::value(const QString &key) const
{
    if (const auto text = fileTexts.constFind(key); text != fileTexts.cend())
        return text->value();
    return ready.value(key, QJsonValue(QJsonValue::Undefined));
}

void UserDefaults::Values::insert(const QString &key, const QJsonValue &value)
{
    // A key must not stay in both maps: lookups try the file's text first, so an old one would
    // hide the new value.
    fileTexts.remove(key);
    ready.insert(key, value);
}

void UserDefaults::Values::remove(const QString &key)
{
    fileTexts.remove(key);
    ready.remove(key);
}

JsonObjectMembers::Map UserDefaults::Values::all() const
{
    // Unlike a lookup of one key, this asks every long text for its value, so it can cost far
    // more.
    JsonObjectMembers::Map values = ready;
    for (auto text = fileTexts.cbegin(); text != fileTexts.cend(); ++text)
        values.insert(text.key(), text->value());
    return values;
}

std::optional<QByteArray> UserDefaults::Stored::utf8(const std::atomic<bool> *stop) const
{
    if (m_fileText)
        return m_fileText->utf8(stop);
    // Nothing for a value that is not a text, which keeps it apart from an empty text.
    if (!m_value.isString())
        return std::nullopt;
    return m_value.toString().toUtf8();
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent), m_pending(std::make_shared<PendingWrite>()), m_filePath(filePath)
{
    waitUntilWritten();
    load();
}

UserDefaults::~UserDefaults()
{
    // A queued write does not need the store itself; the wait makes sure the file is up to date
    // once the store is gone.
    waitUntilWritten();
}

void UserDefaults::waitUntilWritten()
{
    // The queue is shared, so this also waits for the writes of other stores.
    if (SerialQueue *queue = writer())
        queue->waitUntilIdle();
}

SerialQueue &UserDefaults::writeQueue() { return *writer(); }

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(AppPaths::defaultsFile());
    return defaults;
}

void UserDefaults::load()
{
    const StoredFileContents contents = StoredFileContents::read(m_filePath, maximumFileBytes);
    // With no file the store simply starts empty, and the first save has nothing to keep aside.
    if (!contents.exists)
        return;
    if (!contents.error.isEmpty()) {
        // The store starts empty here too, but the flag makes the first save set the file aside
        // before replacing it.
        m_fileUnreadable = true;
        Log::loadFailed(product, subject, contents.error);
        return;
    }
    QString error;
    std::optional<JsonObjectMembers::Members> members = JsonObjectMembers::read(contents.bytes, &error);
    if (!members) {
        m_fileUnreadable = true;
        Log::loadFailed(product, subject, error);
        return;
    }
    m_values.ready = std::move(members->values);
    m_values.fileTexts = std::move(members->longTexts);
}

UserDefaults::Stored UserDefaults::storedValue(const QString &key) const
{
    // The long text is passed on as it is, so asking for a stored value does not decode it.
    if (const auto text = m_values.fileTexts.constFind(key); text != m_values.fileTexts.cend())
        return Stored(*text);
    return Stored(m_values.ready.value(key, QJsonValue(QJsonValue::Undefined)));
}

bool UserDefaults::mayOverwrite()
{
    // The flag is cleared only after a copy was kept, so later saves make no further copies. After
    // a failed copy it stays set: the file is left alone, memory keeps the change, and the next
    // save tries again.
    if (m_fileUnreadable) {
        if (AtomicFile::keepUnreadableCopy(m_filePath).isEmpty())
            return false;  // Never overwrite what could not be kept.
        m_fileUnreadable = false;
    }
    return true;
}

void UserDefaults::save()
{
    // Counts changes in memory, not writes, so it goes up even when the file may not be
    // overwritten. finishBackgroundWrite() relies on that.
    ++m_generation;
    if (mayOverwrite())
        writeLater(m_pending, m_filePath, m_values);
}

// Keeps at most one write waiting for each store. If three changes come while the queue is busy,
// the first queues a write and the other two only replace its values, so the file is written once,
// with the third set.
void UserDefaults::writeLater(const std::shared_ptr<PendingWrite> &pending, const QString &filePath,
                              const Values &values)
{
    {
        std::lock_guard lock(pending->mutex);
        // A write already queued has not taken its values yet: it takes these instead.
        const bool queued = pending->values.has_value();
        pending->values = values;
        if (queued)
            return;
    }
    const auto write = [pending, filePath] {
        std::optional<Values> newest;
        {
            std::lock_guard lock(pending->mutex);
            // Taking the values empties the slot, so a change from here on queues a write of its
            // own. A write is queued only when the slot was empty, so there is a set to take.
            newest = std::exchange(pending->values, std::nullopt);
        }
        // The long texts still as the file held them go back as they were, never decoded.
        JsonObjectMembers::Map values = newest->ready;
        for (auto text = newest->fileTexts.cbegin(); text != newest->fileTexts.cend(); ++text)
            values.insert(text.key(), JsonObjectMembers::LongText::standIn(text.key()));
        // The previous object goes in together with the values it was made from, so `written` may
        // be replaced only after this call. The object is moved out because a second reference
        // would make QJsonObject copy itself on a change.
        pending->writtenObject =
            JsonObjectMembers::object(values, pending->written, std::exchange(pending->writtenObject, {}),
                                      &pending->writtenObjectLeftBehind);
        pending->written = std::move(values);
        writeFile(filePath, JsonObjectMembers::text(pending->writtenObject, newest->fileTexts));
    };
    // The application's own store outlives the application and its writer: a value it takes
    // on the way out is written at once.
    if (SerialQueue *queue = writer())
        queue->async(write);
    else
        write();
}

// A failure is only logged. Memory still holds the values, and the next save writes the whole set
// again.
void UserDefaults::writeFile(const QString &filePath, const QByteArray &text)
{
    QString error;
    if (!AtomicFile::ensureFolder(QFileInfo(filePath).absolutePath(), AtomicFile::privateFolderMode, &error)
        || !AtomicFile::write(filePath, text, AtomicFile::privateFileMode, &error)) {
        Log::saveFailed(product, subject, error);
    }
}

// Copies all that the background part needs, so that part does not touch the store's members.
// mayOverwrite() is settled here because it can change the store's own flag.
UserDefaults::BackgroundWrite UserDefaults::beginBackgroundWrite(const QString &key)
{
    BackgroundWrite write;
    write.m_pending = m_pending;
    write.m_filePath = m_filePath;
    write.m_key = key;
    write.m_values = m_values;
    write.m_generation = m_generation;
    write.m_writable = mayOverwrite();
    return write;
}

void UserDefaults::BackgroundWrite::write(const QJsonValue &value)
{
    // The copy takes the value even when the file may not be written, so finishing can still bring
    // it into memory.
    m_values.insert(m_key, value);
    if (!m_writable)
        return;
    writeLater(m_pending, m_filePath, m_values);
    // Returns once the file holds these values (or newer ones), so the defaults take them
    // after the file did.
    waitUntilWritten();
}

bool UserDefaults::finishBackgroundWrite(const BackgroundWrite &write)
{
    // An equal count proves that nothing changed since the copy was made. If it was taken at 5 and
    // a setValue() raised the count to 6, adopting the copy would undo that change, so the store
    // keeps its own values and reports false.
    if (write.m_generation != m_generation)
        return false;
    m_values = write.m_values;
    // Another background write begun at the same count lacks this value, and the new count makes
    // the store refuse it.
    ++m_generation;
    emit valueChanged(write.m_key);
    return true;
}

// Converts nothing: a missing key and a value of another type both give nothing, so a stored 1 is
// not taken for true.
std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    return stored.isBool() ? std::optional(stored.toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isDouble())
        return std::nullopt;
    const double real = stored.toDouble();
    // Accepts whole numbers up to 2^53, the range in which a double holds each one exactly. 3.0
    // gives 3, while 3.5 and 1e300 give nothing.
    if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) > 9.007199254740992e15)
        return std::nullopt;
    return stored.toInteger(static_cast<qint64>(real));
}

std::optional<double> UserDefaults::realValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    return stored.isDouble() ? std::optional(stored.toDouble()) : std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    return stored.isString() ? std::optional(stored.toString()) : std::nullopt;
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    return JsonRecordReader::textList(value(key));
}

std::optional<QJsonObject> UserDefaults::dictionaryValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    return stored.isObject() ? std::optional(stored.toObject()) : std::nullopt;
}

std::optional<QJsonArray> UserDefaults::arrayTextValue(const QString &key) const { return arrayFromText(value(key)); }

// A missing key counts as an empty array, while a stored value that is not the text of a JSON
// array gives nothing, so callers can tell unset from unreadable. The text "[1,2]" gives two
// elements; "{}" gives nothing.
std::optional<QJsonArray> UserDefaults::arrayFromText(const QJsonValue &stored)
{
    if (stored.isUndefined())
        return QJsonArray();
    const QJsonDocument document =
        stored.isString() ? QJsonDocument::fromJson(stored.toString().toUtf8()) : QJsonDocument();
    return document.isArray() ? std::optional(document.array()) : std::nullopt;
}

void UserDefaults::setArrayText(const QString &key, const QJsonArray &array)
{
    setString(key, arrayText(array));
}

QString UserDefaults::arrayText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    // Undefined is how lookups report a missing key, so it is not stored but removes the key.
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    m_values.insert(key, value);
    save();
    // Emitted last, so a listener that reads the key gets the new value. The old value is not
    // compared, so setting an equal one also saves and signals.
    emit valueChanged(key);
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    setValue(key, QJsonArray::fromStringList(value));
}

void UserDefaults::remove(const QString &key)
{
    // Removing an absent key neither writes the file nor signals, and a background write in
    // progress stays valid.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    save();
    emit valueChanged(key);
}

QString UserDefaults::keepUnreadableValue(const QString &key)
{
    if (!m_values.contains(key))
        return {};
    // The check against existing keys keeps an earlier backup from being overwritten. The original
    // key keeps its value; only a copy is added, saved and signalled like any other change.
    const QString backup = AtomicFile::unreadableBackupName(key, [this](const QString &name) { return contains(name); });
    setValue(backup, value(key));
    Log::line(QStringLiteral("Tidewell kept the unreadable value of %1 as %2").arg(key, backup));
    return backup;
}
