#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <atomic>
#include <optional>

// The members of a JSON object text, each value standing on its own. The members of one
// QJsonObject keep all their texts in one block, so assigning to one member of an object that
// is shared (with a writer, or with a text read from it) copies every text: tens of megabytes
// where a member holds a long list as JSON text. A member of these is assigned, shared or
// dropped without touching the others.
class JsonObjectMembers
{
public:
    using Map = QMap<QString, QJsonValue>;

    // A long text member of the file, checked but not decoded yet: decoding it takes memory
    // and time in proportion to its length, which a reader may spend on a worker.
    class LongText
    {
    public:
        LongText() = default;
        LongText(const QByteArray &file, qsizetype begin, qsizetype end)
            : m_file(file), m_begin(begin), m_end(end)
        {
        }
        QJsonValue value() const;
        // The same text as UTF-8, made a megabyte at a time: nothing once `stop` is set.
        std::optional<QByteArray> utf8(const std::atomic<bool> *stop = nullptr) const;
        // The text as the file holds it, quotes included: JSON text for the same value.
        QByteArrayView fileText() const { return QByteArrayView(m_file).sliced(m_begin, m_end - m_begin); }

        // What stands for a long text of the member `key` in an object given to text() below.
        static QString standIn(const QString &key);

    private:
        // The whole file, shared; the text is between the quotes at m_begin and m_end - 1.
        QByteArray m_file;
        qsizetype m_begin = 0;
        qsizetype m_end = 0;
    };

    struct Members {
        Map values;
        QMap<QString, LongText> longTexts;
    };

    // The members of `text`, as QJsonDocument reads them, or nothing, with why in `error`,
    // when it is not a JSON object. The values of long texts are left in `longTexts`.
    static std::optional<Members> read(const QByteArray &text, QString *error);
    // The object with these members.
    static QJsonObject object(const Map &members);
    // The same object, made from `object`, the object of the members `before`: only what
    // changed is put in, since putting a text in an object takes it through UTF-16 (more than
    // a second for the SSH profiles' text). A text replaced or removed stays in the object's
    // block, never given back: `leftBehind` counts the characters so kept, and once they make
    // a long text the object is made anew (the count starting again), freeing them.
    static QJsonObject object(const Map &members, const Map &before, QJsonObject object, qsizetype *leftBehind);
    // The indented JSON text of `object`, whose members named in `texts` hold their stand-ins:
    // those long texts are written as the file held them, never decoded (decoding the SSH
    // profiles' text and encoding it again takes seconds).
    static QByteArray text(QJsonObject object, const QMap<QString, LongText> &texts);
};
