#include "platform/JsonObjectMembers.h"

#include "platform/HexDigit.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Member texts at least this long (in the file, quotes included) are left undecoded.
constexpr qsizetype longText = 64 * 1024;
// How much of a long text is decoded between two looks at the stop flag.
constexpr qsizetype stopCheckBytes = 1024 * 1024;

// A member's text in the file, from its opening quote to just past its closing one.
struct MemberTextSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Decodes the escape at `at` (a backslash) into `character` and returns its length, or 0 for
// one JSON does not define.
int escape(const char *at, const char *end, char16_t *character)
{
    if (end - at < 2)
        return 0;
    switch (at[1]) {
    case '"': *character = u'"'; return 2;
    case '\\': *character = u'\\'; return 2;
    case '/': *character = u'/'; return 2;
    case 'b': *character = u'\b'; return 2;
    case 'f': *character = u'\f'; return 2;
    case 'n': *character = u'\n'; return 2;
    case 'r': *character = u'\r'; return 2;
    case 't': *character = u'\t'; return 2;
    case 'u': break;
    default: return 0;
    }
    if (end - at < 6)
        return 0;
    char16_t unit = 0;
    for (int digit = 2; digit < 6; ++digit) {
        const int value = hexDigitValue(at[digit]);
        if (value < 0)
            return 0;
        unit = char16_t(unit << 4 | value);
    }
    *character = unit;
    return 6;
}

// Just past the closing quote of the text opening at `begin`, or -1 when it is not closed.
qsizetype textEnd(const char *bytes, qsizetype size, qsizetype begin)
{
    for (qsizetype from = begin + 1; from < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(bytes + from, '"', size_t(size - from)));
        if (!quote)
            return -1;
        const qsizetype at = quote - bytes;
        qsizetype escapes = 0;
        while (at - escapes - 1 > begin && bytes[at - escapes - 1] == '\\')
            ++escapes;
        if (escapes % 2 == 0)
            return at + 1;
        from = at + 1;
    }
    return -1;
}

// The same end, and whether the text holds only valid UTF-8 and the escapes JSON defines:
// the form decoded here. Any other text is left to QJsonDocument and its own rules.
qsizetype plainTextEnd(const char *bytes, qsizetype size, qsizetype begin, bool *plain)
{
    // The bytes that stand for themselves: all of ASCII but the quote and the backslash.
    static constexpr auto literal = [] {
        std::array<bool, 256> table{};
        for (int byte = 0; byte < 0x80; ++byte)
            table[size_t(byte)] = byte != '"' && byte != '\\';
        return table;
    }();
    *plain = true;
    const char *const end = bytes + size;
    for (const char *at = bytes + begin + 1; at < end;) {
        while (at < end && literal[uchar(*at)])
            ++at;
        if (at == end)
            break;
        if (*at == '"')
            return at + 1 - bytes;
        if (*at == '\\') {
            char16_t character = 0;
            const int length = escape(at, end, &character);
            if (!length) {
                *plain = false;
                return textEnd(bytes, size, begin);
            }
            at += length;
            continue;
        }
        const char *run = at;
        while (at < end && uchar(*at) >= 0x80)
            ++at;
        if (!QByteArrayView(run, at - run).isValidUtf8()) {
            *plain = false;
            return textEnd(bytes, size, begin);
        }
    }
    return -1;
}

// The long plain texts that are values of the outermost object's members. Whatever the scan
// makes of a text that is not JSON, QJsonDocument refuses it all the same: only whole texts in
// the place of a value are ever taken out.
QList<MemberTextSpan> longMemberTexts(const QByteArray &text)
{
    QList<MemberTextSpan> spans;
    const char *bytes = text.constData();
    const qsizetype size = text.size();
    int depth = 0;
    bool valueNext = false;
    for (qsizetype at = 0; at < size; ++at) {
        switch (bytes[at]) {
        case '{':
        case '[':
            ++depth;
            valueNext = false;
            break;
        case '}':
        case ']':
            --depth;
            valueNext = false;
            break;
        case ':':
            valueNext = depth == 1;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        case '"': {
            bool plain = false;
            const qsizetype end = valueNext ? plainTextEnd(bytes, size, at, &plain) : textEnd(bytes, size, at);
            if (end < 0)
                return spans;
            if (plain && end - at >= longText)
                spans.append({at, end});
            valueNext = false;
            at = end - 1;
            break;
        }
        default:
            valueNext = false;
            break;
        }
    }
    return spans;
}

// The characters of a plain text when they are all ASCII: the common case, a list of records,
// decoded byte for byte without the UTF-16 text twice its size.
std::optional<QByteArray> decodedAscii(QByteArrayView inside)
{
    QByteArray text(inside.size(), Qt::Uninitialized);
    char *out = text.data();
    const char *at = inside.data();
    const char *const end = at + inside.size();
    while (at < end) {
        const auto *escaped = static_cast<const char *>(std::memchr(at, '\\', size_t(end - at)));
        const char *const runEnd = escaped ? escaped : end;
        for (; at < runEnd; ++at) {
            if (uchar(*at) >= 0x80)
                return std::nullopt;
            *out++ = *at;
        }
        if (!escaped)
            break;
        char16_t character = 0;
        const int length = escape(at, end, &character);
        if (character >= 0x80)
            return std::nullopt;
        *out++ = char(character);
        at += length;
    }
    text.truncate(out - text.constData());
    return text;
}

QString decodedText(QByteArrayView inside)
{
    // No character takes more UTF-16 units than its bytes.
    QString text(inside.size(), Qt::Uninitialized);
    QChar *out = text.data();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const char *at = inside.data();
    const char *const end = at + inside.size();
    while (at < end) {
        const auto byte = uchar(*at);
        if (byte >= 0x80) {
            const char *run = at;
            while (at < end && uchar(*at) >= 0x80)
                ++at;
            out = utf8.appendToBuffer(out, QByteArrayView(run, at - run));
        } else if (byte != '\\') {
            *out++ = QLatin1Char(char(byte));
            ++at;
        } else {
            char16_t character = 0;
            at += escape(at, end, &character);
            *out++ = QChar(character);
        }
    }
    text.truncate(out - text.constData());
    return text;
}

std::optional<JsonObjectMembers::Members> membersOf(const QJsonDocument &document, const QJsonParseError &parsed,
                                                    QString *error)
{
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                              : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    JsonObjectMembers::Members members;
    for (auto member = object.begin(); member != object.end(); ++member) {
        // A text read from the object would keep the whole object's texts alive.
        members.values.insert(member.key(), member.value().isString() ? QJsonValue(member.value().toString())
                                                                      : member.value());
    }
    return members;
}

std::optional<JsonObjectMembers::Members> readWhole(const QByteArray &text, QString *error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
    return membersOf(document, parsed, error);
}

}  // namespace

QJsonValue JsonObjectMembers::LongText::value() const
{
    const QByteArrayView inside(m_file.constData() + m_begin + 1, m_end - m_begin - 2);
    if (const std::optional<QByteArray> ascii = decodedAscii(inside))
        return QJsonValue(QLatin1StringView(*ascii));
    return QJsonValue(decodedText(inside));
}

std::optional<QByteArray> JsonObjectMembers::LongText::utf8(const std::atomic<bool> *stop) const
{
    const QByteArrayView inside(m_file.constData() + m_begin + 1, m_end - m_begin - 2);
    // The UTF-8 of the file stands for itself; only the escapes are decoded.
    QByteArray text(inside.size(), Qt::Uninitialized);
    char *out = text.data();
    const char *at = inside.data();
    const char *const end = at + inside.size();
    while (at < end) {
        if (stop && *stop)
            return std::nullopt;
        const char *const stretch = at + std::min<qsizetype>(end - at, stopCheckBytes);
        while (at < stretch) {
            const auto *escaped = static_cast<const char *>(std::memchr(at, '\\', size_t(stretch - at)));
            const char *const runEnd = escaped ? escaped : stretch;
            std::memcpy(out, at, size_t(runEnd - at));
            out += runEnd - at;
            at = runEnd;
            if (!escaped)
                break;
            char16_t character = 0;
            const int length = escape(at, end, &character);
            // An escaped character beyond ASCII (which Qt never writes) may be half of a pair.
            if (!length || character >= 0x80)
                return decodedText(inside).toUtf8();
            *out++ = char(character);
            at += length;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

QString JsonObjectMembers::LongText::standIn(const QString &key) { return QChar(0) + key; }

std::optional<JsonObjectMembers::Members> JsonObjectMembers::read(const QByteArray &text, QString *error)
{
    const QList<MemberTextSpan> spans = longMemberTexts(text);
    if (spans.isEmpty())
        return readWhole(text, error);
    // QJsonDocument reads the rest, with the long texts standing in it as "\u0000<their
    // index>", a text no member of the rest may hold: where one might, the text is read whole.
    QByteArray rest;
    qsizetype from = 0;
    for (qsizetype index = 0; index <= spans.size(); ++index) {
        const qsizetype to = index < spans.size() ? spans.at(index).begin : text.size();
        const QByteArrayView piece(text.constData() + from, to - from);
        if (piece.contains('\0') || piece.contains(QByteArrayView("\\u0000")))
            return readWhole(text, error);
        rest += piece;
        if (index < spans.size()) {
            rest += "\"\\u0000" + QByteArray::number(index) + '"';
            from = spans.at(index).end;
        }
    }
    QJsonParseError parsed;
    std::optional<Members> members = membersOf(QJsonDocument::fromJson(rest, &parsed), parsed, error);
    if (!members)
        return members;
    for (auto member = members->values.begin(); member != members->values.end();) {
        const QString stood = member.value().toString();
        if (!stood.startsWith(QChar(0))) {
            ++member;
            continue;
        }
        const MemberTextSpan span = spans.at(stood.mid(1).toLongLong());
        members->longTexts.insert(member.key(), LongText(text, span.begin, span.end));
        member = members->values.erase(member);
    }
    return members;
}

QJsonObject JsonObjectMembers::object(const Map &members)
{
    QJsonObject object;
    for (auto member = members.begin(); member != members.end(); ++member)
        object.insert(member.key(), member.value());
    return object;
}

QJsonObject JsonObjectMembers::object(const Map &members, const Map &before, QJsonObject object, qsizetype *leftBehind)
{
    QList<QString> removed;
    QList<Map::const_iterator> changed;
    for (auto member = before.begin(); member != before.end(); ++member) {
        if (!members.contains(member.key())) {
            removed.append(member.key());
            if (member->isString())
                *leftBehind += member->toString().size();
        }
    }
    for (auto member = members.begin(); member != members.end(); ++member) {
        const auto earlier = before.constFind(member.key());
        if (earlier == before.cend() || *earlier != member.value()) {
            changed.append(member);
            if (earlier != before.cend() && earlier->isString())
                *leftBehind += earlier->toString().size();
        }
    }
    if (*leftBehind >= longText) {
        *leftBehind = 0;
        return JsonObjectMembers::object(members);
    }
    for (const QString &key : removed)
        object.remove(key);
    for (const Map::const_iterator &member : changed)
        object.insert(member.key(), member.value());
    return object;
}

QByteArray JsonObjectMembers::text(QJsonObject object, const QMap<QString, LongText> &texts)
{
    const auto token = [](const QString &key) {
        return QJsonDocument(QJsonArray{LongText::standIn(key)}).toJson(QJsonDocument::Compact).chopped(1).sliced(1);
    };
    QByteArray written = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // A stand-in found more than once (another value reads alike) cannot be told apart: that
    // text is decoded and written as any other.
    QList<QString> spliced;
    bool decoded = false;
    for (auto text = texts.begin(); text != texts.end(); ++text) {
        const QByteArray standIn = token(text.key());
        const qsizetype at = written.indexOf(standIn);
        if (at >= 0 && written.indexOf(standIn, at + 1) < 0) {
            spliced.append(text.key());
        } else {
            object.insert(text.key(), text->value());
            decoded = true;
        }
    }
    if (decoded)
        written = QJsonDocument(object).toJson(QJsonDocument::Indented);
    struct Splice {
        qsizetype at = 0;
        qsizetype length = 0;
        QByteArrayView text;
    };
    QList<Splice> splices;
    qsizetype length = written.size();
    for (const QString &key : std::as_const(spliced)) {
        const QByteArray standIn = token(key);
        const QByteArrayView text = texts.constFind(key)->fileText();
        splices.append({written.indexOf(standIn), standIn.size(), text});
        length += text.size() - standIn.size();
    }
    if (splices.isEmpty())
        return written;
    std::sort(splices.begin(), splices.end(), [](const Splice &a, const Splice &b) { return a.at < b.at; });
    QByteArray whole;
    whole.reserve(length);
    qsizetype from = 0;
    for (const Splice &splice : std::as_const(splices)) {
        whole.append(QByteArrayView(written).sliced(from, splice.at - from));
        whole.append(splice.text);
        from = splice.at + splice.length;
    }
    whole.append(QByteArrayView(written).sliced(from));
    return whole;
}
