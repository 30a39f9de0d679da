/*
 * Turns an RSS update feed into a list of releases and picks the one to offer. parse walks the
 * rss, channel and item elements with a single forward-only reader, readItem collects the raw text
 * of one item, and itemFrom decides whether it can be offered. newestUpdate then compares
 * versions, so the list need not be sorted. An unusable item is dropped silently, while a
 * malformed document discards the whole result.
 */
#include "platform/AppcastFeed.h"

#include "platform/SoftwareVersion.h"

#include <QXmlStreamReader>

namespace AppcastFeed {
namespace {

// Trimmed text as found in the feed. An empty string means absent or blank, which is what the
// fallbacks in itemFrom test.
struct ItemFields {
    QString title;
    QString version;
    QString shortVersion;
    QString notes;
    QString releaseNotesLink;
    QString link;
    QString enclosureURL;
    QString enclosureVersion;
    QString enclosureShortVersion;
    QString enclosureOS;
};

QString attribute(const QXmlStreamAttributes &attributes, QLatin1StringView localName)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        // name() leaves out the namespace prefix, so "x:version" matches "version".
        if (attribute.name() == localName)
            return attribute.value().toString().trimmed();
    }
    return {};
}

QUrl openableLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return isOpenableLink(url) ? url : QUrl();
}

std::optional<AppcastItem> itemFrom(const ItemFields &fields, const QString &operatingSystem)
{
    // An enclosure that names no system suits every system; a named one must match apart from
    // case.
    if (!fields.enclosureOS.isEmpty() && fields.enclosureOS.compare(operatingSystem, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The first non-empty text wins: item short version, enclosure short version, item version,
    // enclosure version. An item with version "412" whose enclosure has shortVersionString "2.1"
    // is listed as "2.1".
    QString version = !fields.shortVersion.isEmpty() ? fields.shortVersion : fields.enclosureShortVersion;
    if (version.isEmpty())
        version = !fields.version.isEmpty() ? fields.version : fields.enclosureVersion;
    if (!SoftwareVersion::parse(version))
        return std::nullopt;
    // An enclosure address that is not openable counts as missing, so the item's own link takes
    // its place.
    QUrl download = openableLink(fields.enclosureURL);
    if (download.isEmpty())
        download = openableLink(fields.link);
    if (download.isEmpty())
        return std::nullopt;
    return AppcastItem{fields.title, version, fields.notes, openableLink(fields.releaseNotesLink), download};
}

// Reads one <item>; the reader stands on its start element.
ItemFields readItem(QXmlStreamReader &reader)
{
    ItemFields fields;
    // Every branch must consume its element up to the end tag, by reading its text or skipping it;
    // otherwise the next call would descend into its children or take its end tag for the end of
    // the item.
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"enclosure") {
            const QXmlStreamAttributes attributes = reader.attributes();
            fields.enclosureURL = attribute(attributes, QLatin1StringView("url"));
            fields.enclosureVersion = attribute(attributes, QLatin1StringView("version"));
            fields.enclosureShortVersion = attribute(attributes, QLatin1StringView("shortVersionString"));
            fields.enclosureOS = attribute(attributes, QLatin1StringView("os"));
            reader.skipCurrentElement();
        } else if (name == u"title") {
            fields.title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"version") {
            fields.version = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"shortVersionString") {
            fields.shortVersion = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"description") {
            fields.notes = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"releaseNotesLink") {
            fields.releaseNotesLink = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"link") {
            fields.link = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else {
            reader.skipCurrentElement();
        }
    }
    return fields;
}

}  // namespace

ParseResult parse(const QByteArray &document, const QString &operatingSystem)
{
    ParseResult result;
    QXmlStreamReader reader(document);
    bool sawChannel = false;
    if (!reader.readNextStartElement() || reader.name() != u"rss") {
        // An empty or broken document fails with the reader's message; well-formed XML with
        // another root gets the fixed text.
        result.error = reader.hasError() ? reader.errorString() : QStringLiteral("the document is not an RSS feed");
        return result;
    }
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            reader.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (reader.name() != u"item") {
                reader.skipCurrentElement();
                continue;
            }
            // readItem finishes the element before itemFrom judges it, so a dropped item still
            // leaves the reader in place for the next one.
            if (const auto item = itemFrom(readItem(reader), operatingSystem))
                result.items.append(*item);
        }
    }
    // Anything after the root element, or a document cut short, shows up here.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError()) {
        // Items and an error are never returned together: a feed cut off after two good items
        // offers none.
        result.items.clear();
        result.error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    } else if (!sawChannel) {
        result.error = QStringLiteral("the feed has no channel");
    }
    return result;
}

std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const SoftwareVersion &current)
{
    std::optional<AppcastItem> newest;
    std::optional<SoftwareVersion> newestVersion;
    for (const AppcastItem &item : items) {
        const auto version = SoftwareVersion::parse(item.version);
        // An equal version is skipped too, so the running release is not offered as its own
        // update.
        if (!version || *version <= current)
            continue;
        // Strictly newer, so of two items with the same version the first one listed is kept. With
        // current 2.0 and items 1.9, 2.2 and 2.1, the result is 2.2.
        if (!newestVersion || *version > *newestVersion) {
            newest = item;
            newestVersion = version;
        }
    }
    return newest;
}

bool isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The scheme alone is not enough: "https:/page" has a path but no host.
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

}  // namespace AppcastFeed
