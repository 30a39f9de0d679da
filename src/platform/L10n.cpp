#include "platform/L10n.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <optional>

namespace L10n {
namespace {

// A text of the table: one form, or, for a text with a count, the form for one and the form
// for every other number (English knows no more).
struct Entry {
    QString other;
    QString one;
};

// The table is read on first use. A lookup that runs before the resource is registered (from
// another file's static initialiser) must not leave the process with an empty table, so an
// absent resource is not remembered: the next lookup tries again.
std::optional<QHash<QString, Entry>> loadTable()
{
    QFile file(QStringLiteral(":/l10n/en.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, Entry> table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject()) {
            const QJsonObject forms = it.value().toObject();
            table.insert(it.key(), {forms.value(QStringLiteral("other")).toString(),
                                    forms.value(QStringLiteral("one")).toString()});
        } else {
            table.insert(it.key(), {it.value().toString(), QString()});
        }
    }
    return table;
}

const QHash<QString, Entry> &table()
{
    static QMutex mutex;
    static QHash<QString, Entry> strings;
    static bool loaded = false;
    const QMutexLocker locker(&mutex);
    if (!loaded) {
        if (auto read = loadTable()) {
            strings = std::move(*read);
            loaded = true;
        }
    }
    return strings;
}

// The count a text with plural forms is about: its first whole-number argument.
std::optional<qlonglong> countOf(const QVariantList &arguments)
{
    for (const QVariant &argument : arguments) {
        switch (argument.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return argument.toLongLong();
        default:
            break;
        }
    }
    return std::nullopt;
}

QString integerText(const QVariant &value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        return QString::number(number);
    return QString::number(static_cast<qlonglong>(value.toDouble()));
}

QString realText(const QVariant &value, QChar conversion, int precision)
{
    const double number = value.toDouble();
    if (conversion == QLatin1Char('g'))
        return QString::number(number, 'g', precision < 0 ? 6 : precision);
    return QString::number(number, 'f', precision < 0 ? 6 : precision);
}

}  // namespace

QString string(const QString &key)
{
    const auto found = table().constFind(key);
    if (found == table().constEnd() || found->other.isEmpty())
        return key;
    return found->other;
}

QString text(const char *key) { return string(QString::fromLatin1(key)); }

// A text with a count has two forms in the table, {"one": "%d match", "other": "%d matches"}:
// the form for one when the first whole-number argument is 1, else (and for `string`) the other.
QString format(const QString &key, const QVariantList &arguments)
{
    const auto found = table().constFind(key);
    if (found != table().constEnd() && !found->one.isEmpty() && countOf(arguments) == 1)
        return formatTemplate(found->one, arguments);
    return formatTemplate(string(key), arguments);
}

QString formatTemplate(const QString &text, const QVariantList &arguments)
{
    QString result;
    result.reserve(text.size() + 16);
    qsizetype next = 0;  // the next argument taken by a conversion without a position
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        qsizetype j = i + 1;
        if (text.at(j) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i = j;
            continue;
        }
        // Optional position "N$".
        qsizetype position = -1;
        qsizetype k = j;
        while (k < text.size() && text.at(k).isDigit())
            ++k;
        if (k > j && k < text.size() && text.at(k) == QLatin1Char('$')) {
            position = text.mid(j, k - j).toLongLong() - 1;
            j = k + 1;
        }
        // Optional precision ".N".
        int precision = -1;
        if (j < text.size() && text.at(j) == QLatin1Char('.')) {
            qsizetype m = j + 1;
            while (m < text.size() && text.at(m).isDigit())
                ++m;
            precision = text.mid(j + 1, m - j - 1).toInt();
            j = m;
        }
        // Length modifiers carry no meaning here.
        while (j < text.size() && (text.at(j) == QLatin1Char('l') || text.at(j) == QLatin1Char('h')
                                   || text.at(j) == QLatin1Char('q') || text.at(j) == QLatin1Char('z')))
            ++j;
        if (j >= text.size()) {
            result += text.mid(i);
            break;
        }
        const QChar conversion = text.at(j);
        const qsizetype index = position >= 0 ? position : next++;
        const QVariant argument = index < arguments.size() ? arguments.at(index) : QVariant();
        switch (conversion.unicode()) {
        case '@':
        case 's':
            result += argument.toString();
            break;
        case 'd':
        case 'i':
        case 'u':
            result += integerText(argument);
            break;
        case 'f':
        case 'g':
            result += realText(argument, conversion, precision);
            break;
        default:
            // Not a conversion we know: keep the text as written.
            result += text.mid(i, j - i + 1);
            break;
        }
        i = j;
    }
    return result;
}

}  // namespace L10n
